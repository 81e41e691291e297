#pragma once

#include "ComponentHandler.h"
#include "ParameterChanges.h"

#include <pluginterfaces/base/smartpointer.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <cstdint>
#include <vector>

namespace vst3host
{
/** Audio as the test host hands it over: one vector of samples per channel. */
using Channels = std::vector<std::vector<float>>;

/** What one process() call carries besides the audio. */
struct ProcessOptions
{
    const Steinberg::Vst::ProcessContext* context = nullptr; // transport and tempo, or none
    ParameterChanges* inputChanges = nullptr;                // automation for this block, or none
};

/** A transport that is playing at a tempo, as a host reports it. */
Steinberg::Vst::ProcessContext makePlayingContext (double sampleRate, double tempo,
                                                   Steinberg::int64 projectTimeSamples);

/** One plug-in instance, wired the way a host wires it: the component is
    created and initialised, its controller is created from the class ID that
    the component names, initialised, connected to the component through
    IConnectionPoint in both directions, given the component's state and a
    component handler. Destruction deactivates, disconnects, terminates and
    releases both halves. Throws std::runtime_error when a step fails. */
class Vst3Instance
{
public:
    Vst3Instance (Steinberg::IPluginFactory& factory, const Steinberg::TUID componentClassId,
                  Steinberg::Vst::IHostApplication& hostApplication);
    ~Vst3Instance();

    Vst3Instance (const Vst3Instance&) = delete;
    Vst3Instance& operator= (const Vst3Instance&) = delete;

    Steinberg::Vst::IComponent& component() const noexcept { return *componentPtr; }
    Steinberg::Vst::IAudioProcessor& processor() const noexcept { return *processorPtr; }
    Steinberg::Vst::IEditController& controller() const noexcept { return *controllerPtr; }
    ComponentHandler& componentHandler() noexcept { return handler; }

    /** Another interface of either half, or an empty pointer. */
    template <typename Interface>
    Steinberg::IPtr<Interface> componentInterface() const
    {
        return Steinberg::FUnknownPtr<Interface> (componentPtr.get());
    }

    template <typename Interface>
    Steinberg::IPtr<Interface> controllerInterface() const
    {
        return Steinberg::FUnknownPtr<Interface> (controllerPtr.get());
    }

    //==============================================================================
    /** IAudioProcessor::setupProcessing in real-time mode. */
    Steinberg::tresult setupProcessing (double sampleRate, Steinberg::int32 maxSamplesPerBlock,
                                        Steinberg::int32 symbolicSampleSize = Steinberg::Vst::kSample32);

    /** One main input and one main output arrangement. */
    Steinberg::tresult setBusArrangements (Steinberg::Vst::SpeakerArrangement input,
                                           Steinberg::Vst::SpeakerArrangement output);

    /** The arrangement of the main bus in one direction. */
    Steinberg::Vst::SpeakerArrangement busArrangement (Steinberg::Vst::BusDirection direction) const;

    /** Activates the main audio buses, then the component, then processing. */
    Steinberg::tresult activate();

    /** The reverse of activate(); does nothing if not active. */
    void deactivate();

    bool isActive() const noexcept { return active; }

    /** Processes one block, out of place. The block length is the input's;
        the output is resized to the main output's channel count. The
        plug-in's outgoing parameter changes land in outputChanges(). */
    Steinberg::tresult process (const Channels& input, Channels& output, const ProcessOptions& options = {});

    ParameterChanges& outputChanges() noexcept { return outgoing; }

    //==============================================================================
    /** The controller's parameters in its order. */
    std::vector<Steinberg::Vst::ParameterInfo> parameters() const;

    //==============================================================================
    /** IComponent::getState into a fresh stream. */
    std::vector<std::uint8_t> componentState() const;

    /** Restores the component as a host restores a project: the component
        reads the state, then the controller is given the same state. Returns
        the component's result. */
    Steinberg::tresult setComponentState (const std::vector<std::uint8_t>& state);

    /** Hands the component's current state to the controller, as a host
        does after creating the pair and after loading a project. */
    void syncController();

    std::vector<std::uint8_t> controllerState() const;
    Steinberg::tresult setControllerState (const std::vector<std::uint8_t>& state);

private:
    void disconnectAndTerminate();

    ComponentHandler handler;
    ParameterChanges outgoing;

    Steinberg::IPtr<Steinberg::Vst::IComponent> componentPtr;
    Steinberg::IPtr<Steinberg::Vst::IAudioProcessor> processorPtr;
    Steinberg::IPtr<Steinberg::Vst::IEditController> controllerPtr;
    Steinberg::IPtr<Steinberg::Vst::IConnectionPoint> componentConnection, controllerConnection;

    Steinberg::Vst::ProcessSetup setup {};
    bool componentInitialised = false;
    bool controllerInitialised = false;
    bool active = false;
};
} // namespace vst3host
