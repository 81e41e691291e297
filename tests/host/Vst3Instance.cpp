/*
 * Drives one plug-in instance through the calls a host makes, in the order a host makes them. The
 * constructor builds the component and its controller and links them; after that callers run
 * setupProcessing(), activate(), process() and deactivate(). State moves between the two halves as
 * bytes in memory streams. Failures take two routes: steps that must succeed go through check()
 * and throw, while calls whose result a test wants to examine return it.
 */
#include "Vst3Instance.h"

#include "MemoryStream.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <stdexcept>
#include <string>

namespace vst3host
{
using namespace Steinberg;

namespace
{
// kResultTrue equals kResultOk and passes; kResultFalse and kNotImplemented throw like real
// errors.
void check (tresult result, const char* what)
{
    if (result != kResultOk)
        throw std::runtime_error (std::string (what) + " failed with result " + std::to_string (result));
}
} // namespace

Vst::ProcessContext makePlayingContext (double sampleRate, double tempo, int64 projectTimeSamples)
{
    Vst::ProcessContext context {};
    // The flags tell the plug-in which fields it may read; the fields without a flag stay zero.
    context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid
                    | Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid;
    context.sampleRate = sampleRate;
    context.projectTimeSamples = projectTimeSamples;
    context.tempo = tempo;
    // Musical time counts quarter notes: 48000 samples at 48 kHz are one second, which at 120 BPM
    // gives 2.0.
    context.projectTimeMusic = static_cast<double> (projectTimeSamples) / sampleRate * tempo / 60.0;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    return context;
}

Vst3Instance::Vst3Instance (IPluginFactory& factory, const TUID componentClassId,
                            Vst::IHostApplication& hostApplication)
{
    // A constructor that throws gets no destructor call, so the catch block has to undo the steps
    // already taken.
    try
    {
        Vst::IComponent* createdComponent = nullptr;
        check (factory.createInstance (componentClassId, Vst::IComponent::iid,
                                       reinterpret_cast<void**> (&createdComponent)),
               "createInstance (component)");
        // createInstance() hands over a reference that is already counted; owned() adopts it
        // without adding another.
        componentPtr = owned (createdComponent);

        check (componentPtr->initialize (&hostApplication), "IComponent::initialize");
        // Set only once initialize() has succeeded, so that cleanup never terminates a half that
        // was not initialised.
        componentInitialised = true;

        processorPtr = FUnknownPtr<Vst::IAudioProcessor> (componentPtr.get());

        if (! processorPtr)
            throw std::runtime_error ("the component has no IAudioProcessor");

        TUID controllerClassId {};
        check (componentPtr->getControllerClassId (controllerClassId), "getControllerClassId");

        Vst::IEditController* createdController = nullptr;
        check (factory.createInstance (controllerClassId, Vst::IEditController::iid,
                                       reinterpret_cast<void**> (&createdController)),
               "createInstance (controller)");
        controllerPtr = owned (createdController);

        check (controllerPtr->initialize (&hostApplication), "IEditController::initialize");
        controllerInitialised = true;

        componentConnection = FUnknownPtr<Vst::IConnectionPoint> (componentPtr.get());
        controllerConnection = FUnknownPtr<Vst::IConnectionPoint> (controllerPtr.get());

        // Connection points are optional, so a pair lacking one on either side runs unconnected.
        if (componentConnection && controllerConnection)
        {
            check (componentConnection->connect (controllerConnection), "IConnectionPoint::connect (component)");
            check (controllerConnection->connect (componentConnection), "IConnectionPoint::connect (controller)");
        }

        // A host brings the controller in line with the component right after
        // creating the pair, and only then installs its handler.
        syncController();

        // Events the controller raises during the first sync do not reach the handler, so its
        // record starts after creation.
        check (controllerPtr->setComponentHandler (&handler), "setComponentHandler");
    }
    catch (...)
    {
        disconnectAndTerminate();
        throw;
    }
}

Vst3Instance::~Vst3Instance()
{
    // Has to come first: it calls through the pointers that the next step clears.
    deactivate();
    disconnectAndTerminate();
}

void Vst3Instance::disconnectAndTerminate()
{
    // Also runs after a partly failed construction, so each step tests what exists. The links are
    // cut while both halves are still initialised.
    if (componentConnection && controllerConnection)
    {
        componentConnection->disconnect (controllerConnection);
        controllerConnection->disconnect (componentConnection);
    }

    componentConnection = nullptr;
    controllerConnection = nullptr;

    if (controllerPtr)
    {
        // The handler is a member of this object, so the controller has to let go of it before it
        // is destroyed.
        controllerPtr->setComponentHandler (nullptr);

        if (controllerInitialised)
            controllerPtr->terminate();
    }

    if (componentPtr && componentInitialised)
        componentPtr->terminate();

    controllerInitialised = false;
    componentInitialised = false;

    // The processor is a further reference to the component, dropped before the component itself.
    processorPtr = nullptr;
    controllerPtr = nullptr;
    componentPtr = nullptr;
}

tresult Vst3Instance::setupProcessing (double sampleRate, int32 maxSamplesPerBlock, int32 symbolicSampleSize)
{
    Vst::ProcessSetup newSetup {};
    newSetup.processMode = Vst::kRealtime;
    newSetup.symbolicSampleSize = symbolicSampleSize;
    newSetup.maxSamplesPerBlock = maxSamplesPerBlock;
    newSetup.sampleRate = sampleRate;

    const auto result = processorPtr->setupProcessing (newSetup);

    // process() takes its mode and sample size from here, so a refused setup must not replace the
    // accepted one.
    if (result == kResultOk)
        setup = newSetup;

    return result;
}

tresult Vst3Instance::setBusArrangements (Vst::SpeakerArrangement input, Vst::SpeakerArrangement output)
{
    return processorPtr->setBusArrangements (&input, 1, &output, 1);
}

Vst::SpeakerArrangement Vst3Instance::busArrangement (Vst::BusDirection direction) const
{
    // Through check() a failure throws, and since process() asks for the output arrangement, it
    // can throw as well.
    Vst::SpeakerArrangement arrangement = 0;
    check (processorPtr->getBusArrangement (direction, 0, arrangement), "getBusArrangement");
    return arrangement;
}

tresult Vst3Instance::activate()
{
    // A direction without audio buses, such as an instrument's input, is skipped. Only bus 0 is
    // switched on.
    for (const auto direction : { Vst::kInput, Vst::kOutput })
        if (componentPtr->getBusCount (Vst::kAudio, direction) > 0)
            check (componentPtr->activateBus (Vst::kAudio, direction, 0, true), "activateBus");

    auto result = componentPtr->setActive (true);

    if (result != kResultOk)
        return result;

    // Set before setProcessing(), so that deactivate() still undoes setActive() if that call
    // fails.
    active = true;

    // Hosts ignore kNotImplemented from setProcessing; anything else counts.
    result = processorPtr->setProcessing (true);
    return result == kNotImplemented ? kResultOk : result;
}

void Vst3Instance::deactivate()
{
    if (! active)
        return;

    processorPtr->setProcessing (false);
    componentPtr->setActive (false);
    active = false;
}

tresult Vst3Instance::process (const Channels& input, Channels& output, const ProcessOptions& options)
{
    // The first channel sets the block length, so the others must be just as long.
    const auto numSamples = input.empty() ? 0 : static_cast<int32> (input.front().size());
    const auto outputChannels = Vst::SpeakerArr::getChannelCount (busArrangement (Vst::kOutput));

    // Starting from zeros, samples the plug-in does not write read as silence, not as leftovers of
    // the previous block.
    output.assign (static_cast<size_t> (outputChannels), std::vector<float> (static_cast<size_t> (numSamples), 0.0f));

    std::vector<float*> inputPointers, outputPointers;

    // The bus structure takes non-const pointers for inputs as well.
    for (const auto& channel : input)
        inputPointers.push_back (const_cast<float*> (channel.data()));

    for (auto& channel : output)
        outputPointers.push_back (channel.data());

    Vst::AudioBusBuffers inputBus {};
    // Taken from the caller's data, not from the bus, so the input has to match the arrangement
    // that was set.
    inputBus.numChannels = static_cast<int32> (inputPointers.size());
    inputBus.channelBuffers32 = inputPointers.data();

    Vst::AudioBusBuffers outputBus {};
    outputBus.numChannels = static_cast<int32> (outputPointers.size());
    outputBus.channelBuffers32 = outputPointers.data();

    // Leaves outputChanges() with this block's changes only; queue pointers kept from an earlier
    // block become invalid.
    outgoing.clear();

    Vst::ProcessData data {};
    data.processMode = setup.processMode;
    data.symbolicSampleSize = setup.symbolicSampleSize;
    data.numSamples = numSamples;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inputBus;
    data.outputs = &outputBus;
    data.inputParameterChanges = options.inputChanges;
    data.outputParameterChanges = &outgoing;
    data.processContext = const_cast<Vst::ProcessContext*> (options.context);

    return processorPtr->process (data);
}

std::vector<Vst::ParameterInfo> Vst3Instance::parameters() const
{
    std::vector<Vst::ParameterInfo> result;

    for (int32 i = 0; i < controllerPtr->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        check (controllerPtr->getParameterInfo (i, info), "getParameterInfo");
        result.push_back (info);
    }

    return result;
}

std::vector<std::uint8_t> Vst3Instance::componentState() const
{
    MemoryStream stream;
    check (componentPtr->getState (&stream), "IComponent::getState");
    return stream.bytes();
}

tresult Vst3Instance::setComponentState (const std::vector<std::uint8_t>& state)
{
    MemoryStream forComponent (state);
    const auto result = componentPtr->setState (&forComponent);

    if (result == kResultOk)
    {
        // Reading has moved the first stream's position, so the controller gets a stream that
        // starts at the beginning.
        MemoryStream forController (state);
        controllerPtr->setComponentState (&forController);
    }

    return result;
}

void Vst3Instance::syncController()
{
    // A failing getState() throws here, which during construction leads to the cleanup.
    MemoryStream state (componentState());

    // Hosts ignore the result: a controller that keeps no state of its own
    // may answer kNotImplemented.
    controllerPtr->setComponentState (&state);
}

std::vector<std::uint8_t> Vst3Instance::controllerState() const
{
    // This is the controller's own state, separate from the component state that syncController()
    // passes on.
    MemoryStream stream;
    check (controllerPtr->getState (&stream), "IEditController::getState");
    return stream.bytes();
}

tresult Vst3Instance::setControllerState (const std::vector<std::uint8_t>& state)
{
    MemoryStream stream (state);
    return controllerPtr->setState (&stream);
}
} // namespace vst3host
