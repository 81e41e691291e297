#pragma once

#include "AudioBenchmarks.h"
#include "processor/TarvProcessor.h"

#include <benchmark/benchmark.h>

namespace tarv::bench
{

/** The processor fed from a programme block by block, as a host calls it.
    Preparing it is the benchmark's own business. */
struct ProcessorDriver
{
    ProcessorDriver (double sampleRate, int programmeSeconds, int blockSize)
        : programme (sampleRate, programmeSeconds),
          feeder (programme, blockSize),
          buffer (2, blockSize)
    {
    }

    /** Sets a parameter to a plain value as a host's automation does. */
    void set (const char* id, float value)
    {
        auto* parameter = processor.parameterState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void block() noexcept
    {
        feeder.advance();
        buffer.copyFrom (0, 0, feeder.programmeLeft(), feeder.size());
        buffer.copyFrom (1, 0, feeder.programmeRight(), feeder.size());
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0)[0]);
    }

    TarvProcessor processor;
    Programme programme;
    BlockFeeder feeder;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

} // namespace tarv::bench
