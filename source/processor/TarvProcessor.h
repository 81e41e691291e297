#pragma once

#include "../engine/Engine.h"
#include "../engine/Tempo.h"
#include "ParameterIds.h"
#include "ParameterReferences.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

namespace tarv::test
{
struct ProcessorProbe;
}

/** The plug-in's audio processor: owns the parameters and the loop engine,
    drives the engine once per block and publishes a few values for the
    editor. */
class TarvProcessor : public juce::AudioProcessor
{
public:
    TarvProcessor();
    ~TarvProcessor() override;

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    using juce::AudioProcessor::processBlock;

    juce::AudioProcessorValueTreeState& parameterState() noexcept { return parameters; }
    const juce::AudioProcessorValueTreeState& parameterState() const noexcept { return parameters; }

    /** What the audio thread publishes after each block for the window: the
        tempo it follows and the loop length in ms (0 while no loop plays).
        Previews and tests publish values of their own to show a state. */
    float publishedTempo() const noexcept { return currentTempo.load(); }
    float publishedLoopMs() const noexcept { return currentLoopMs.load(); }
    void publish (float loopMs, float tempo) noexcept;

    /** The window's scale, saved with the state. */
    float uiScale() const noexcept { return storedUiScale.load(); }
    void setUiScale (float scale) noexcept { storedUiScale.store (scale); }

private:
    /** The tests read the engine and the reset hand-over through this; it
        is no part of what hosts and the editor may use. */
    friend struct tarv::test::ProcessorProbe;

    tarv::Engine loopEngine;
    /** Asks the next block to reset the engine first (after prepareToPlay or
        a state restore); any thread may ask. */
    std::atomic<bool> resetPending { false };
    /** After a reset, capture must be seen off before it can start a loop. */
    bool captureBlocked = true;
    juce::AudioProcessorValueTreeState parameters;
    const tarv::ParameterReferences values { parameters };
    std::atomic<float> currentTempo { static_cast<float> (tarv::defaultBpm) };
    std::atomic<float> currentLoopMs { 0.0f };
    std::atomic<float> storedUiScale { 0.9f };

    tarv::Settings readSettings() noexcept;
    double resolveTempo (double manualBpm) noexcept;
    void requestReset() noexcept { resetPending.exchange (true); }

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvProcessor)
};
