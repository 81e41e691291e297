#include "Effects.h"
#include "EffectsDetail.h"
#include "Maths.h"
#include "RoomTime.h"
#include "Tempo.h"

#include <algorithm>
#include <cmath>

namespace tarv
{

using namespace effects_detail;

void Effects::prepare (double newSampleRate)
{
    rate = newSampleRate;
    chain.controls.prepare (rate);
    chain.oscillator.prepare (rate);
    chain.filter.prepare (rate);
    chain.drive.prepare (rate);
    chain.chorus.prepare (rate);
    chain.phaser.prepare (rate);
    chain.delay.prepare (rate);
    chain.room.prepare (rate);

    std::size_t i = 0;
    for (const auto* lines : { &chain.delay.lines(), &chain.chorus.lines() })
        for (const auto& line : *lines)
            trackedLength[i++] = line.size();
    for (const auto& line : chain.room.diffusers())
        trackedLength[i++] = line.size();
    for (const auto& line : chain.room.lines())
        trackedLength[i++] = line.size();

    reset();
}

void Effects::reset()
{
    chain.controls.reset();
    chain.oscillator.reset();
    chain.filter.reset();
    chain.drive.reset();
    chain.chorus.reset();
    chain.phaser.reset();
    chain.delay.reset();
    chain.room.reset();

    glidesSettled = false;
    silence = Silence::none;
    forgetZeroFrames();
}

void Effects::beginBlock (const Settings& settings) noexcept
{
    bool moved = chain.controls.setTargets (settings);
    moved |= chain.room.setDecayTime (clampRoomTime (settings.roomTime));

    chain.delay.setTempo (clampTempo (settings.bpm));

    // Settled glides stay settled unless a target or the coefficient moved.
    if (moved)
        glidesSettled = false;
}

void Effects::glideControls() noexcept
{
    if (glidesSettled)
        return;

    // Once a step leaves every value as it was, so does every later one
    // until a target moves.
    bool moved = chain.controls.glide();
    moved |= chain.room.glideGains (chain.controls.smoothing());
    glidesSettled = ! moved;
}

void Effects::settleControls() noexcept
{
    chain.controls.settle();
    chain.room.settleGains();
}

void Effects::processFrame (std::array<float, 2>& frame) noexcept
{
    glideControls();

    // A zero frame with settled controls and uniform lines may find every
    // recursion standing still; then the frames after it repeat it.
    const bool zeroInput = bitsOf (frame[0]) == 0 && bitsOf (frame[1]) == 0;
    const bool watched = zeroInput && glidesSettled && linesUniform;
    if (watched)
        watchedStart = recursionStates();

    chain.oscillator.advance();

    // What the oscillator steers comes first: it depends on no sample, so
    // these sines and tangents overlap with one another. The left channel's
    // offsets 0.25 x 0 and 0.15 x 0 are both +0: one sine serves the left
    // chorus and the left phaser, and the two right ones run side by side.
    const double phase = chain.oscillator.phase();
    const double leftSine = maths::sin (twoPi * (phase + 0.0));
    const auto rightSines = maths::sin (maths::Pair { twoPi * (phase + 0.25), twoPi * (phase + 0.15) });
    const std::array<double, 2> chorusSine { leftSine, rightSines[0] };
    const std::array<double, 2> phaserSine { leftSine, rightSines[1] };
    const auto allpass = chain.phaser.coefficients (phaserSine);

    const auto& current = chain.controls.current();
    chain.filter.process (frame, current.cutoff, current.resonance, chain.controls.mix());
    chain.drive.process (frame, current.drive);
    chain.chorus.process (frame, chorusSine, current.chorus);
    const std::uint32_t phaserInputs = bitsOf (frame[0]) | bitsOf (frame[1]);
    chain.phaser.process (frame, allpass, current.phaser);
    chain.delay.process (frame, current.delay);
    frame = chain.room.process (frame, current.roomTone, current.room);

    // Only zero frames can lead into silence; any other frame starts the count again.
    if (zeroInput)
        noteZeroFrame (watched, watchedStart, phaserInputs, frame);
    else
        forgetZeroFrames();
}

void Effects::process (std::array<float, 2>& frame) noexcept
{
    if (silence != Silence::none)
    {
        if (bitsOf (frame[0]) == 0 && bitsOf (frame[1]) == 0 && isSilent())
        {
            frame = silentOutput (0);
            skipSilentFrames (1);
            return;
        }
        silence = Silence::none;
    }

    processFrame (frame);
}

} // namespace tarv
