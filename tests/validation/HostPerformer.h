#pragma once

#include "../support/OutputBound.h"
#include "Vst3Instance.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/vstspeaker.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace validation
{
using tarv::test::outputBound;

/** What a run did, for the test log and for the closing checks. */
struct RunStats
{
    std::int64_t blocks = 0;
    std::int64_t frames = 0;
    std::int64_t bypassedBlocks = 0;
    std::int64_t stateRestores = 0;
    std::int64_t capturesRequested = 0;
    float peak = 0.0f;
    std::vector<int> blockSizesUsed;

    void merge (const RunStats& other);
};

/** Drives one activated instance the way a busy host session does: every
    block has a size from a mix (0, 1, 7, 64, 511, 4096 and 8192 frames),
    fresh input (silence, sines, noise, full-scale squares, clicks), every
    parameter set to a random normalised value (0 and 1 included) at a random
    point in the block, bypass switched on and off, and a playing transport
    whose tempo changes. Every block's output is checked: finite, equal to
    the input while bypassed, and within outputBound otherwise. */
class HostPerformer
{
public:
    static constexpr int largestBlock = 8192;

    struct Options
    {
        bool switchBypass = true;       // off: bypass stays off (its parameter is still sent every block)
        int blocksBetweenRestores = 25; // 0: the performer never saves or restores state itself
    };

    HostPerformer (vst3host::Vst3Instance& instance, double sampleRate, int numChannels, unsigned randomSeed);
    HostPerformer (vst3host::Vst3Instance& instance, double sampleRate, int numChannels, unsigned randomSeed,
                   Options options);

    /** One block; a failure says what went wrong in which block. */
    testing::AssertionResult block();

    /** Runs blocks until at least `frames` frames went through; stops at
        the first failure. */
    testing::AssertionResult run (std::int64_t frames);

    /** Saves the component's state now and restores one saved earlier (or
        this one), as hosts do for undo, presets and project reloads. */
    void saveAndRestoreState();

    const RunStats& stats() const noexcept { return totals; }

private:
    void fillInput (int numSamples);
    void automate (vst3host::ParameterChanges& changes, int numSamples);

    vst3host::Vst3Instance& instance;
    double sampleRate;
    int numChannels;
    std::mt19937 random;
    Options options;

    std::vector<Steinberg::Vst::ParamID> parameterIds; // the plug-in's own, in host order
    Steinberg::Vst::ParamID bypassId = 0;
    Steinberg::Vst::ParamID captureId = 0;

    vst3host::Channels input, output;
    bool captureOn = false;
    bool bypassOn = false;
    double tempo = 120.0;
    std::int64_t projectTime = 0;
    std::vector<std::vector<std::uint8_t>> savedStates;
    RunStats totals;
};

/** The sample rates a host may prepare at, and rates no host should send. */
inline const std::vector<double> commonSampleRates { 8000.0,  22050.0, 44100.0,  48000.0,
                                                     88200.0, 96000.0, 192000.0, 384000.0 };
inline const std::vector<double> absurdSampleRates { 0.0,
                                                     1.0,
                                                     100.0,
                                                     7999.0,
                                                     384001.0,
                                                     1.0e6,
                                                     1.0e9,
                                                     -48000.0,
                                                     std::numeric_limits<double>::infinity(),
                                                     std::numeric_limits<double>::quiet_NaN() };
} // namespace validation
