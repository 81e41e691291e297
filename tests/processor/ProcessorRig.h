#pragma once

#include "processor/TarvProcessor.h"
#include "support/ProcessorProbe.h"
#include "support/RawParameterValue.h"

#include <optional>

namespace tarv::test
{

/** A host play head that reports a fixed tempo, a position without a tempo,
    or no position at all. It never allocates. */
class FixedPlayHead : public juce::AudioPlayHead
{
public:
    enum class Report
    {
        tempo,
        positionWithoutTempo,
        nothing
    };

    Report report = Report::tempo;
    double bpm = 120.0;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (report == Report::nothing)
            return {};
        PositionInfo info;
        if (report == Report::tempo)
            info.setBpm (bpm);
        return info;
    }
};

/** A processor prepared as a host would prepare it (rate details first, then
    prepareToPlay), with helpers to set parameters and run blocks. */
class ProcessorRig
{
public:
    explicit ProcessorRig (double sampleRate = 48000.0, int blockSize = 512)
    {
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    /** Sets a parameter to a plain value, as automation would. */
    void set (const char* id, float value)
    {
        auto* parameter = processor.parameterState().getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Writes a raw value the parameter objects would never hold. */
    void setRaw (Param p, float value) { rawValue (processor, p).store (value); }

    /** Runs one block whose channels all hold value, and returns it. */
    juce::AudioBuffer<float>& run (int numSamples, float value = 0.0f, int numChannels = 2)
    {
        buffer.setSize (numChannels, numSamples, false, false, true);
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), value, numSamples);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    /** Presses capture the way a performer does after a reset: seen off for
        a block, then on. */
    void pressCapture()
    {
        set ("capture", 0.0f);
        run (0);
        set ("capture", 1.0f);
        run (0);
    }

    const Engine& engine() const noexcept { return ProcessorProbe::engine (processor); }
    void requestReset() noexcept { ProcessorProbe::requestReset (processor); }
    bool isResetPending() const noexcept { return ProcessorProbe::isResetPending (processor); }
    bool isCaptureBlocked() const noexcept { return ProcessorProbe::isCaptureBlocked (processor); }

    TarvProcessor processor;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

} // namespace tarv::test
