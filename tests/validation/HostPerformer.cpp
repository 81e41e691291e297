/*
 * Plays a seeded, random host session against one plug-in instance and judges each block. A block
 * picks a size, builds an input signal, draws the parameter changes, calls process() and checks
 * the output against the input and the bypass state just sent. Only a block that passes advances
 * the frame count and the project time. All choices come from one generator, so adding, removing
 * or reordering a draw changes what follows for a given seed.
 */
#include "HostPerformer.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace validation
{
using namespace Steinberg;

namespace
{
// Sizes are drawn with equal chance. None may exceed largestBlock, which the tests announce as the
// maximum in setupProcessing().
constexpr int blockSizeMix[] { 0, 1, 7, 64, 511, 4096, HostPerformer::largestBlock };
constexpr std::uint32_t captureVst3Id = 552585030; // the hash of "capture"
} // namespace

void RunStats::merge (const RunStats& other)
{
    blocks += other.blocks;
    frames += other.frames;
    bypassedBlocks += other.bypassedBlocks;
    stateRestores += other.stateRestores;
    capturesRequested += other.capturesRequested;
    peak = std::max (peak, other.peak);
    // Takes the union of the sizes and sorts it, since block() appends them in the order they turn
    // up: {64, 0} merged into {7, 64} gives {0, 7, 64}.
    for (const int size : other.blockSizesUsed)
        if (std::find (blockSizesUsed.begin(), blockSizesUsed.end(), size) == blockSizesUsed.end())
            blockSizesUsed.push_back (size);
    std::sort (blockSizesUsed.begin(), blockSizesUsed.end());
}

HostPerformer::HostPerformer (vst3host::Vst3Instance& i, double rate, int channels, unsigned randomSeed)
    : HostPerformer (i, rate, channels, randomSeed, Options {})
{
}

HostPerformer::HostPerformer (vst3host::Vst3Instance& i, double rate, int channels, unsigned randomSeed, Options o)
    : instance (i),
      sampleRate (rate),
      numChannels (channels),
      random (randomSeed),
      options (o)
{
    // Bypass is kept out of parameterIds so that automate() does not give it a random value:
    // block() has to know whether the output must equal the input.
    for (const auto& info : instance.parameters())
    {
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            bypassId = info.id;
        else
            parameterIds.push_back (info.id);
    }

    captureId = captureVst3Id;
}

void HostPerformer::fillInput (int numSamples)
{
    input.assign (static_cast<std::size_t> (numChannels),
                  std::vector<float> (static_cast<std::size_t> (numSamples), 0.0f));

    const auto kind = std::uniform_int_distribution<int> (0, 4) (random);
    const double frequency = std::uniform_real_distribution<double> (20.0, 12000.0) (random);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);

    for (int c = 0; c < numChannels; ++c)
    {
        auto& channel = input[static_cast<std::size_t> (c)];
        for (int n = 0; n < numSamples; ++n)
        {
            // Time counts from the project start, not from the block. The lower limit of 1 keeps a
            // rate of 0 from dividing by zero. The factor c + 1 sets the channels apart: at 1000
            // Hz, the second one gets 2000 Hz.
            const double t = static_cast<double> (projectTime + n) / std::max (sampleRate, 1.0);
            const double phase = std::fmod (t * frequency * (c + 1), 1.0);
            float x = 0.0f;
            switch (kind)
            {
                case 0: break;                                                                // silence
                case 1: x = static_cast<float> (std::sin (6.283185307179586 * phase)); break; // full-scale sine
                case 2: x = noise (random); break;                                            // white noise
                case 3: x = phase < 0.5 ? 1.0f : -1.0f; break;                                // full-scale square
                default: x = (projectTime + n) % 4801 == 0 ? 1.0f : 0.0f; break;              // clicks
            }
            channel[static_cast<std::size_t> (n)] = x;
        }
    }
}

void HostPerformer::automate (vst3host::ParameterChanges& changes, int numSamples)
{
    std::uniform_real_distribution<double> unit (0.0, 1.0);
    const auto normalised = [&]
    {
        // 0 and 1 each come up in one draw out of eight, as a continuous distribution would hardly
        // ever hit the ends of the range.
        const auto pick = std::uniform_int_distribution<int> (0, 7) (random);
        return pick == 0 ? 0.0 : pick == 1 ? 1.0 : unit (random);
    };
    const auto offset = [&]
    { return numSamples > 0 ? std::uniform_int_distribution<int32> (0, numSamples - 1) (random) : 0; };

    // "capture" stays on one side for a few blocks at a time, so loops play
    // long enough to excite the effects, but its value is new every block.
    if (unit (random) < 0.125)
    {
        captureOn = ! captureOn;
        if (captureOn)
            ++totals.capturesRequested;
    }

    for (const auto id : parameterIds)
    {
        const double value =
            id == captureId ? (captureOn ? 0.5 + 0.5 * unit (random) : 0.49 * unit (random)) : normalised();
        changes.add (id, value, offset());
    }

    // Bypass comes on now and then, for a few blocks.
    if (options.switchBypass && unit (random) < (bypassOn ? 0.25 : 0.03))
        bypassOn = ! bypassOn;
    // Sent at offset 0 so that the bypass state holds for the whole block, which block() compares
    // frame by frame.
    changes.add (bypassId, bypassOn ? 1.0 : 0.0, 0);

    if (unit (random) < 0.2)
        tempo = std::uniform_real_distribution<double> (20.0, 400.0) (random);
}

testing::AssertionResult HostPerformer::block()
{
    const int numSamples = blockSizeMix[std::uniform_int_distribution<int> (0, std::size (blockSizeMix) - 1) (random)];
    fillInput (numSamples);

    vst3host::ParameterChanges changes;
    automate (changes, numSamples);
    const auto context = vst3host::makePlayingContext (sampleRate, tempo, projectTime);

    const auto result = instance.process (input, output, { &context, &changes });
    const auto where = [&]
    { return "block " + std::to_string (totals.blocks) + " (" + std::to_string (numSamples) + " frames)"; };

    if (result != kResultTrue)
        return testing::AssertionFailure() << "process() returned " << result << " in " << where();
    if (output.size() != input.size())
        return testing::AssertionFailure()
               << output.size() << " output channels for " << input.size() << " in " << where();

    for (std::size_t c = 0; c < output.size(); ++c)
    {
        for (int n = 0; n < numSamples; ++n)
        {
            const float y = output[c][static_cast<std::size_t> (n)];
            // This comes first because a NaN compares false with outputBound and would slip
            // through the limit below.
            if (! std::isfinite (y))
                return testing::AssertionFailure()
                       << "non-finite output " << y << " at frame " << n << ", channel " << c << " of " << where();
            if (bypassOn && y != input[c][static_cast<std::size_t> (n)])
                return testing::AssertionFailure()
                       << "bypassed output differs from the input at frame " << n << " of " << where();
            if (std::abs (y) > outputBound)
                return testing::AssertionFailure()
                       << "output " << y << " beyond " << outputBound << " at frame " << n << " of " << where();
            totals.peak = std::max (totals.peak, std::abs (y));
        }
    }

    // A failed block returns before this point, so where() names it by the number of blocks passed
    // before it, starting at 0.
    ++totals.blocks;
    totals.frames += numSamples;
    if (bypassOn)
        ++totals.bypassedBlocks;
    if (std::find (totals.blockSizesUsed.begin(), totals.blockSizesUsed.end(), numSamples)
        == totals.blockSizesUsed.end())
        totals.blockSizesUsed.push_back (numSamples);
    projectTime += numSamples;

    // The count already includes this block: with 25, the first restore follows the 25th block.
    // Testing for 0 first avoids a modulo by zero.
    if (options.blocksBetweenRestores > 0 && totals.blocks % options.blocksBetweenRestores == 0)
        saveAndRestoreState();

    return testing::AssertionSuccess();
}

testing::AssertionResult HostPerformer::run (std::int64_t frames)
{
    // The target is relative to earlier runs, and the last block may overshoot it: from 0, run
    // (4000) ends at 4096 if the first block has that size.
    const auto target = totals.frames + frames;
    while (totals.frames < target)
        if (auto result = block(); ! result)
            return result;
    return testing::AssertionSuccess();
}

void HostPerformer::saveAndRestoreState()
{
    savedStates.push_back (instance.componentState());
    const auto& chosen = savedStates[std::uniform_int_distribution<std::size_t> (0, savedStates.size() - 1) (random)];
    instance.setComponentState (chosen);
    ++totals.stateRestores;

    // The restored state brings its own bypass back.
    bypassOn = instance.controller().getParamNormalized (bypassId) >= 0.5;
    captureOn = false;

    // The oldest goes only after the restore, since chosen refers into the vector and erasing
    // would invalidate it. A ninth state can thus still be picked before the list shrinks back to
    // eight.
    if (savedStates.size() > 8)
        savedStates.erase (savedStates.begin());

    instance.componentHandler().clear();
}
} // namespace validation
