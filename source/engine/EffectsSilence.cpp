#include "Effects.h"
#include "EffectsDetail.h"
#include "SampleRates.h"

#include <cmath>

// Silence: finding out, frame by frame, when the chain has nothing left to
// compute for a (+0, +0) input, and running such frames without computing them.
//
// Why a (+0, +0) frame is free in each case:
// - zero: every stage maps +0 input and +0 states to +0 (every gain, weight
//   and amount involved is at least +0, and +0 + -0 = +0), so every read gives
//   +0, every write is +0, every state stays +0 and the frame comes out
//   (+0, +0), whatever the controls, the oscillator and the positions are.
// - fixedPoint: the frames just computed took (+0, +0) and settled
//   controls, found every line filled with one finite value throughout and
//   wrote that value again, fed only zeros to the phaser, whose states are
//   zeros, and left the recursions' states as they found them one frame
//   before (a cycle of one frame) or two frames before (a cycle of two).
//   A frame that starts from the same states as an earlier one differs
//   from it only in the positions and the oscillator. A line holding one
//   value reads the same at any position (an interpolated read of c gives
//   c + f * (c - c), which is c, or +0 for c = -0, for every f), and the
//   oscillator steers only the chorus read and the phaser's allpass
//   coefficient, which is negative for every oscillator phase at 8 kHz and
//   above: with zero input and zero states the signs of the phaser's zeros
//   depend on its sign alone. So that frame computes exactly the same
//   values as the earlier one, and the cycle goes on for ever.
namespace tarv
{

using namespace effects_detail;

bool Effects::isSilent() const noexcept
{
    return silence == Silence::zero || (silence == Silence::fixedPoint && glidesSettled);
}

void Effects::skipSilentFrames (int numFrames) noexcept
{
    if (numFrames <= 0)
        return;

    for (int i = 0; i < numFrames && ! glidesSettled; ++i)
        glideControls();

    chain.oscillator.skip (numFrames);
    chain.delay.skip (numFrames);
    chain.chorus.skip (numFrames);
    chain.room.skip (numFrames);

    // The recursions end where the last of these frames leaves them.
    const int last = (silentNext + (numFrames - 1) % silentPeriod) % silentPeriod;
    setRecursionStates (silentStates[static_cast<std::size_t> (last)]);
    silentNext = (last + 1) % silentPeriod;
    previousQualified = false; // the frame before the next one was not computed
}

Effects::LineWrites Effects::lastWrites() const noexcept
{
    LineWrites writes;
    auto out = writes.begin();
    for (const float value : chain.delay.lastWrites())
        *out++ = value;
    for (const float value : chain.chorus.lastWrites())
        *out++ = value;
    for (const float value : chain.room.lastDiffuserWrites())
        *out++ = value;
    for (const float value : chain.room.lastLineWrites())
        *out++ = value;
    return writes;
}

Effects::RecursionStates Effects::recursionStates() const noexcept
{
    return { chain.filter.state(), chain.phaser.state(), chain.room.state() };
}

void Effects::setRecursionStates (const RecursionStates& states) noexcept
{
    chain.filter.restore (states.filter);
    chain.phaser.restore (states.phaser);
    chain.room.restore (states.damp);
}

void Effects::enterSilence (Silence kind, int period) noexcept
{
    if (period == 1)
    {
        silentOutputs[1] = silentOutputs[0];
        silentStates[1] = silentStates[0];
    }
    silence = kind;
    silentPeriod = period;
    silentNext = 0;
}

void Effects::noteZeroFrame (bool watched, const RecursionStates& before, std::uint32_t phaserInputs,
                             const std::array<float, 2>& output) noexcept
{
    const auto writes = lastWrites();

    if (! lineRunsCounting)
    {
        lineRun.fill (0);
        lineRunsCounting = true;
    }

    // Every line is written once per frame at its own advancing slot: after
    // as many equal writes in a row as the line is long, every slot holds
    // that value.
    bool uniform = true, allPositiveZero = true, allFinite = true;
    for (std::size_t i = 0; i < writes.size(); ++i)
    {
        const auto bits = bitsOf (writes[i]);
        if (lineRun[i] > 0 && bits == lineValue[i])
            ++lineRun[i];
        else
        {
            lineValue[i] = bits;
            lineRun[i] = 1;
        }
        uniform = uniform && lineRun[i] >= trackedLength[i];
        allPositiveZero = allPositiveZero && bits == 0;
        allFinite = allFinite && std::isfinite (writes[i]);
    }

    // Uniform before this frame and after it: each line got its own value again.
    const bool stayedUniform = linesUniform && uniform;
    linesUniform = uniform;

    const auto after = recursionStates();
    if (uniform && allPositiveZero && sameBits (after, RecursionStates {}))
    {
        silentOutputs[0] = {};
        silentStates[0] = after;
        enterSilence (Silence::zero, 1);
        previousQualified = false;
        return;
    }

    bool phaserAtZero = (phaserInputs & 0x7fffffffu) == 0;
    for (const auto* states : { &before.phaser, &after.phaser })
        for (const auto& stages : *states)
            for (const float state : stages)
                phaserAtZero = phaserAtZero && state == 0.0f;

    const bool qualified = watched && stayedUniform && allFinite && phaserAtZero && rate >= lowestSampleRate;
    if (qualified && sameBits (after, before))
    {
        silentOutputs[0] = output;
        silentStates[0] = after;
        enterSilence (Silence::fixedPoint, 1);
    }
    else if (qualified && previousQualified && sameBits (after, previousStart))
    {
        // The next frame starts where the previous one did, and repeats it.
        silentOutputs = { previousOutput, output };
        silentStates = { before, after };
        enterSilence (Silence::fixedPoint, 2);
    }

    previousQualified = qualified;
    previousStart = before;
    previousOutput = output;
}

} // namespace tarv
