/*
 * Runs the loop engine inside the host's audio callback. Preparing sizes the engine and leaves a
 * reset request, which the next block with channels carries out before it reads the parameters.
 * Each such block then turns the parameters into engine settings, with the capture lock and the
 * tempo source applied, processes the buffer in place and publishes loop length and tempo through
 * atomics for the editor.
 */
#include "TarvProcessor.h"

#include "../editor/TarvEditor.h"
#include "../engine/SampleRates.h"
#include "../engine/Tempo.h"

#include <cmath>
#include <limits>

TarvProcessor::TarvProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TARV_STATE", layout())
{
}

TarvProcessor::~TarvProcessor() = default;

const juce::String TarvProcessor::getName() const { return "Ardyx TARV"; }

void TarvProcessor::prepareToPlay (double sampleRate, int)
{
    // A rate that is not a number passes any clamp and would size the rings
    // from NaN; it falls back to the rate the engine is constructed with.
    if (std::isnan (sampleRate))
        sampleRate = 48000.0;

    loopEngine.prepare (juce::jlimit (tarv::lowestSampleRate, tarv::highestSampleRate, sampleRate));
    requestReset();
}

void TarvProcessor::releaseResources() {}

void TarvProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Returning before the exchange below keeps a pending reset for the next block that has
    // channels.
    if (buffer.getNumChannels() == 0)
        return;

    // Reads and clears the flag in one step, so a request that arrives later in this block is kept
    // for the next one.
    if (resetPending.exchange (false))
    {
        loopEngine.reset();
        captureBlocked = true;
    }

    const auto settings = readSettings();

    float* left = buffer.getWritePointer (0);
    // With one channel, both pointers name the same samples, so the engine must cope with left and
    // right being one buffer.
    float* right = buffer.getNumChannels() >= 2 ? buffer.getWritePointer (1) : left;
    loopEngine.process (left, right, buffer.getNumSamples(), settings);

    const auto& state = loopEngine.state();
    // Samples to milliseconds: a loop of 24000 samples at 48000 Hz gives 500.
    const double loopMs = state.looping ? static_cast<double> (state.loopLength) * 1000.0 / getSampleRate() : 0.0;
    publish (static_cast<float> (loopMs), static_cast<float> (settings.bpm));
}

void TarvProcessor::publish (float loopMs, float tempo) noexcept
{
    currentLoopMs.exchange (loopMs);
    currentTempo.exchange (tempo);
}

tarv::Settings TarvProcessor::readSettings() noexcept
{
    auto s = values.settings();

    // Capture re-arm: after a reset "capture" must be seen off before it can start a loop.
    if (s.capture)
        s.capture = ! captureBlocked;
    else
        captureBlocked = false;

    s.bpm = resolveTempo (s.bpm);
    return s;
}

double TarvProcessor::resolveTempo (double manualBpm) noexcept
{
    double bpm = manualBpm;

    // If the play head, its position or its tempo is missing, the manual tempo stands.
    if (values.isOn (tarv::Param::followHostTempo))
        if (auto* hostPlayHead = getPlayHead())
            if (const auto position = hostPlayHead->getPosition())
                if (const auto hostBpm = position->getBpm())
                    bpm = *hostBpm;

    // Clamps host and manual tempo alike, so the engine and the editor see the same limited value.
    return tarv::clampTempo (bpm);
}

// A loop can sound on after the input ends, so no finite tail would fit.
double TarvProcessor::getTailLengthSeconds() const { return std::numeric_limits<double>::infinity(); }
bool TarvProcessor::acceptsMidi() const { return false; }
bool TarvProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* TarvProcessor::createEditor() { return new TarvEditor (*this); }
bool TarvProcessor::hasEditor() const { return true; }

int TarvProcessor::getNumPrograms() { return 1; }
int TarvProcessor::getCurrentProgram() { return 0; }
void TarvProcessor::setCurrentProgram (int) {}
const juce::String TarvProcessor::getProgramName (int) { return "Default"; }
void TarvProcessor::changeProgramName (int, const juce::String&) {}

bool TarvProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();
    // Accepts mono to mono and stereo to stereo; mixed or disabled main buses are refused.
    return input == output && (output == juce::AudioChannelSet::stereo() || output == juce::AudioChannelSet::mono());
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TarvProcessor(); }
