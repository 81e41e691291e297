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

namespace
{
bool isZero (const Effects::Frame& frame) noexcept { return bitsOf (frame[0]) == 0 && bitsOf (frame[1]) == 0; }
} // namespace

void Effects::process (Frame* frames, int numFrames) noexcept
{
    for (int done = 0; done < numFrames;)
    {
        if (silence != Silence::none)
        {
            auto& frame = frames[done];
            if (isZero (frame) && isSilent())
            {
                frame = silentOutput (0);
                skipSilentFrames (1);
                ++done;
                continue;
            }
            silence = Silence::none;
        }
        done += processChunk (frames + done, std::min (chunkLength, numFrames - done));
    }
}

// Returns how many of the frames it took: fewer when the chain fell silent.
int Effects::processChunk (Frame* frames, int numFrames) noexcept
{
    computeModulation (numFrames);

    // Frames of nonzero input with settled controls change nothing but the
    // stages and the oscillator: the stages feed only forward, so they can
    // take such a run one after the other. The glides and the silence watch
    // need every other frame whole.
    int i = 0;
    while (i < numFrames)
    {
        if (glidesSettled && ! isZero (frames[i]))
        {
            int end = i + 1;
            while (end < numFrames && ! isZero (frames[end]))
                ++end;
            runStages (frames, i, end);
            forgetZeroFrames();
            i = end;
        }
        else
        {
            processFrame (frames[i], i);
            ++i;
            // From a silent chain on, process() takes the frames.
            if (silence != Silence::none)
                break;
        }
    }
    return i;
}

void Effects::computeModulation (int numFrames) noexcept
{
    // The oscillator's next phases, and from each the sines and the
    // phaser's coefficients, none of which depends on a sample: run ahead
    // of the stages, consecutive frames' sines and tangents overlap. The
    // left channel's offsets 0.25 x 0 and 0.15 x 0 are both +0: one sine
    // serves the left chorus and the left phaser. Each sine runs side by
    // side with the same sine of the next frame, which nearly always lies in
    // the same quarter turn, so the pair needs one kernel.
    auto oscillator = chain.oscillator;
    auto& phases = modulation.phase;
    for (int i = 0; i < numFrames; ++i)
    {
        oscillator.advance();
        phases[static_cast<std::size_t> (i)] = oscillator.phase();
    }

    auto sines = [&phases] (std::size_t first, double offset) noexcept {
        return maths::sin (maths::Pair { twoPi * (phases[first] + offset), twoPi * (phases[first + 1] + offset) });
    };

    // The sines first, then the phaser's tangents and coefficients in a
    // loop of their own: each loop's frames are independent and short, so
    // that many of them are in flight at once despite the divisions on each
    // frame's path from sine to coefficient.
    const auto frames = static_cast<std::size_t> (numFrames);
    std::array<double, chunkLength> phaserRight;
    std::size_t i = 0;
    for (; i + 1 < frames; i += 2)
    {
        const auto left = sines (i, 0.0), chorusRight = sines (i, 0.25), right = sines (i, 0.15);
        for (std::size_t k = 0; k < 2; ++k)
        {
            modulation.chorusSine[i + k] = { left[k], chorusRight[k] };
            phaserRight[i + k] = right[k];
        }
    }
    if (i < frames)
    {
        const double p = phases[i];
        const double left = maths::sin (twoPi * (p + 0.0));
        const auto right = maths::sin (maths::Pair { twoPi * (p + 0.25), twoPi * (p + 0.15) });
        modulation.chorusSine[i] = { left, right[0] };
        phaserRight[i] = right[1];
    }

    for (std::size_t f = 0; f < frames; ++f)
        modulation.allpass[f] = chain.phaser.coefficients ({ modulation.chorusSine[f][0], phaserRight[f] });
}

void Effects::runStages (Frame* frames, int first, int end) noexcept
{
    // Copies, so that the frames' float stores cannot seem to change them.
    const auto current = chain.controls.current();
    const auto mix = chain.controls.mix();
    const auto start = static_cast<std::size_t> (first);
    const int count = end - first;

    Frame* run = frames + first;
    chain.filter.process (run, count, current.cutoff, current.resonance, mix);
    chain.drive.process (run, count, current.drive);
    chain.chorus.process (run, count, modulation.chorusSine.data() + start, current.chorus);
    chain.phaser.process (run, count, modulation.allpass.data() + start, current.phaser);
    chain.delay.process (run, count, current.delay);
    chain.room.process (run, count, current.roomTone, current.room);

    // The oscillator where as many advance() calls would leave it.
    chain.oscillator.setPhase (modulation.phase[static_cast<std::size_t> (end - 1)]);
}

void Effects::processFrame (Frame& frame, int index) noexcept
{
    glideControls();

    // A zero frame with settled controls and uniform lines may find every
    // recursion standing still; then the frames after it repeat it.
    const bool zeroInput = isZero (frame);
    const bool watched = zeroInput && glidesSettled && linesUniform;
    if (watched)
        watchedStart = recursionStates();

    chain.oscillator.advance();
    const auto slot = static_cast<std::size_t> (index);

    const auto& current = chain.controls.current();
    chain.filter.process (frame, current.cutoff, current.resonance, chain.controls.mix());
    chain.drive.process (frame, current.drive);
    chain.chorus.process (frame, modulation.chorusSine[slot], current.chorus);
    const std::uint32_t phaserInputs = bitsOf (frame[0]) | bitsOf (frame[1]);
    chain.phaser.process (frame, modulation.allpass[slot], current.phaser);
    chain.delay.process (frame, current.delay);
    frame = chain.room.process (frame, current.roomTone, current.room);

    // Only zero frames can lead into silence; any other frame starts the count again.
    if (zeroInput)
        noteZeroFrame (watched, watchedStart, phaserInputs, frame);
    else
        forgetZeroFrames();
}

} // namespace tarv
