/*
 * Turns a seed into a repeatable stream of input blocks and control changes. The constructor draws
 * the whole list of scenes; next then walks it, with startScene setting up a scene's sound and
 * controls, performerEvents changing the settings once per block and material computing the
 * samples. They all draw from one generator, so an added or dropped draw changes the rest of the
 * performance. The caller has to pass the same Settings object throughout, since next edits it in
 * place and toggles such as capture build on the previous value.
 */
#include "PerformanceScript.h"
#include "engine/Maths.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarv::test
{

namespace
{
constexpr double twoPi = 6.283185307179586;
constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

/** Seconds in a scene: at least min, up to max. */
struct Span
{
    double min, max;
};
} // namespace

PerformanceScript::PerformanceScript (double sampleRate, int size, Blocks blocks, double seconds, unsigned randomSeed)
    : rate (sampleRate),
      blockSize (size),
      pattern (blocks),
      random (randomSeed)
{
    auto add = [this] (Kind k, Span span, bool resetFirst = false)
    {
        const double s = span.min + (span.max - span.min) * static_cast<double> (unit());
        scenes.push_back ({ k, static_cast<long> (s * rate), resetFirst });
        return s;
    };

    // A fresh engine starts idle, and its lines are zero while the first
    // knobs turn. The long silences outlast the short tails they start with
    // (at most about 20 s to fall below the float range, plus 1.1 s for the
    // echo lines to fill).
    double total = add (Kind::silenceToIdle, { 2.0, 3.0 });
    total += add (Kind::movingSilence, { 3.0, 5.0 });
    struct Step
    {
        Kind kind;
        Span span;
        bool resetFirst = false;
    };
    // The order matters: each movingSilence follows a silenceToIdle, so the knobs turn once the
    // tails have had time to die, while each shortSilence follows a sounding scene whose tails run
    // on into it.
    const Step cycle[] {
        { Kind::playing, { 8.0, 16.0 } },
        { Kind::shortSilence, { 1.0, 5.0 } },
        { Kind::silenceToIdle, { 27.0, 32.0 } },
        { Kind::movingSilence, { 5.0, 9.0 } },
        { Kind::quiet, { 3.0, 6.0 } },
        { Kind::tightening, { 5.0, 10.0 } },
        { Kind::shortSilence, { 1.0, 3.0 } },
        { Kind::corrupt, { 3.0, 5.0 } },
        { Kind::playing, { 6.0, 12.0 } },
        { Kind::silenceToIdle, { 27.0, 32.0 } },
        { Kind::movingSilence, { 3.0, 5.0 }, true },
    };
    // Stops at the first scene that brings the total to seconds - 3 or beyond, so the performance
    // can run over. With seconds = 10 and 5 s planned so far, one playing scene is still added;
    // with 7.5 s none is.
    for (std::size_t i = 0; total < seconds - 3.0; i = (i + 1) % std::size (cycle))
        total += add (cycle[i].kind, cycle[i].span, cycle[i].resetFirst);

    // Last, because it may leave infinities and NaN circulating in the lines.
    add (Kind::extreme, { 2.0, 3.0 });
}

bool PerformanceScript::chance (double perSecond, int frames)
{
    // Scaling by the block's duration keeps the event rate independent of block size: 0.7 per
    // second over 480 frames at 48 kHz is a probability of 0.007. An empty block gets 0 and never
    // fires, yet still uses up a draw.
    return static_cast<double> (unit()) < perSecond * static_cast<double> (frames) / rate;
}

void PerformanceScript::startScene (const Scene& scene, Settings& s)
{
    kind = scene.kind;

    toneLevel = 0.3f * unit();
    noiseLevel = 0.1f * unit();
    hitLevel = 0.2f + 0.8f * unit();
    // The envelope's time constant is 5 to 55 ms. At 5 ms and 48 kHz the factor is 1 - 1/240,
    // about 0.9958 per frame.
    hitDecay = 1.0f - 1.0f / (0.005f + 0.05f * unit()) / static_cast<float> (rate);
    hitsPerSecond = 0.5 + 4.0 * static_cast<double> (unit());
    scale = 1.0f;
    for (int c = 0; c < 2; ++c)
    {
        const double hz = 40.0 + 3000.0 * static_cast<double> (unit());
        rotCos[c] = tarv::maths::cos (twoPi * hz / rate);
        rotSin[c] = tarv::maths::sin (twoPi * hz / rate);
        phasorCos[c] = 1.0;
        phasorSin[c] = 0.0;
    }

    switch (kind)
    {
        case Kind::quiet: scale = 1.0e-37f; break; // denormals after the first gain stage
        // Tone, noise and hit can add up to about 1.4, so with the scale near its top a sample may
        // pass the float limit and become infinite.
        case Kind::extreme: scale = 1.0e30f + 3.0e38f * unit(); break;
        case Kind::tightening:
            s.manualMode = true;
            s.capture = false; // a rising edge in the next block, or a quick re-press of a playing loop
            break;
        case Kind::shortSilence:
        case Kind::movingSilence:
            s.capture = false;
            for (int i = 0; i < 6; ++i)
                moveControl (s);
            break;
        case Kind::silenceToIdle:
            // Short tails that reach exact zero well within the scene.
            s.capture = false;
            for (int i = 0; i < 6; ++i)
                moveControl (s);
            // These settings must follow the random moves, which can leave roomTime at up to 7.1
            // or at NaN and would otherwise undo the short tail.
            s.bpm = 250.0 + 50.0 * static_cast<double> (unit());
            s.roomTime = 0.3f + 0.3f * unit();
            s.cutoffHz = 1000.0f + 19000.0f * unit();
            s.resonance = 0.5f * unit();
            break;
        case Kind::playing:
        case Kind::corrupt: break;
    }
}

void PerformanceScript::moveControl (Settings& s)
{
    // Amounts land on their exact ends often: 0 and 1 take their own paths.
    auto amount = [this]
    {
        // About 20 % of picks give 0 and 10 % give 1; the rest spread over -0.1 to 1.1, past both
        // ends of the 0 to 1 range.
        const float pick = unit();
        if (pick < 0.2f)
            return 0.0f;
        if (pick < 0.3f)
            return 1.0f;
        return -0.1f + 1.2f * unit();
    };
    auto sometimesNaN = [this] (float value) { return unit() < 0.03f ? nan : value; };

    switch (random() % 15)
    {
        case 0: s.mix = amount(); break;
        case 1: s.crush = amount(); break;
        case 2: s.outputGain = sometimesNaN (2.5f * unit()); break;
        case 3: s.decay = sometimesNaN (amount()); break;
        // Spread evenly by octave from 10 to 22000 Hz: a draw of 0.5 gives 10 * sqrt (2200), about
        // 469 Hz.
        case 4: s.cutoffHz = sometimesNaN (10.0f * tarv::maths::pow (2200.0f, unit())); break;
        case 5: s.drive = amount(); break;
        case 6: s.chorus = amount(); break;
        case 7: s.phaser = amount(); break;
        case 8: s.delay = amount(); break;
        case 9: s.roomMix = amount(); break;
        case 10: s.filterMode = static_cast<int> (random() % 5) - 1; break;
        case 11: s.resonance = sometimesNaN (amount()); break;
        case 12: s.roomTime = sometimesNaN (0.1f + 7.0f * unit()); break;
        case 13: s.roomTone = sometimesNaN (amount()); break;
        default: s.sweepBeats = 0.1 + 70.0 * static_cast<double> (unit()); break;
    }
}

void PerformanceScript::performerEvents (Settings& s, int frames)
{
    if (kind == Kind::shortSilence || kind == Kind::silenceToIdle)
        return;

    if (kind == Kind::movingSilence)
    {
        // Knobs turned while nothing sounds: the glides and the oscillator
        // move under the idle path. A capture here freezes silence.
        for (int i = 0; i < 3; ++i)
            moveControl (s);
        if (chance (0.5, frames))
            s.capture = ! s.capture;
        if (chance (1.0, frames))
            s.bpm = 30.0 + 270.0 * static_cast<double> (unit());
        return;
    }

    if (kind == Kind::tightening)
        s.capture = true;
    else if (chance (0.7, frames))
        s.capture = ! s.capture;

    if (kind == Kind::tightening || chance (0.5, frames))
        s.tighten = unit() < 0.05f ? nan : -0.1f + 1.2f * unit();
    if (chance (0.2, frames))
        s.manualMode = ! s.manualMode;
    if (chance (0.3, frames))
        s.bpm = unit() < 0.05f ? static_cast<double> (nan) : 20.0 + 300.0 * static_cast<double> (unit());
    if (chance (0.2, frames))
    {
        // Note lengths of the choice lists, and now and then one outside them.
        s.initialBeats = 4.0 / static_cast<double> (1 << (random() % 8));
        // Drawn apart from initialBeats, so the minimum may be longer than the initial length, as
        // it must be at 16 against a largest initial choice of 4.
        s.minimumBeats = unit() < 0.1f ? 16.0 : 4.0 / static_cast<double> (1 << (random() % 8));
    }
    if (chance (3.0, frames))
        moveControl (s);
}

float PerformanceScript::material (int c)
{
    // Rotates the phasor by one frame's angle. The new cosine waits in x because the sine update
    // still needs the old one.
    const double x = phasorCos[c] * rotCos[c] - phasorSin[c] * rotSin[c];
    phasorSin[c] = phasorCos[c] * rotSin[c] + phasorSin[c] * rotCos[c];
    phasorCos[c] = x;

    // Both channels share one hit envelope. It advances on channel 0 only, so each frame has to
    // compute channel 0 first, and once.
    if (c == 0)
    {
        hitEnvelope *= hitDecay;
        if (static_cast<double> (unit()) < hitsPerSecond / rate)
            hitEnvelope = hitLevel;
    }

    const float noise = 2.0f * unit() - 1.0f;
    float value = (toneLevel * static_cast<float> (phasorSin[c]) + noiseLevel * noise + hitEnvelope * noise) * scale;

    if (kind == Kind::quiet)
    {
        const float pick = unit();
        if (pick < 0.05f)
            value = -0.0f;
        else if (pick < 0.07f)
            value = 0.0f;
    }
    else if (kind == Kind::corrupt)
    {
        const float pick = unit();
        if (pick < 0.004f)
            value = nan;
        else if (pick < 0.007f)
            value = inf;
        else if (pick < 0.01f)
            value = -inf;
    }
    return value;
}

bool PerformanceScript::next (Block& block, std::vector<float>& left, std::vector<float>& right, Settings& settings)
{
    // A block may run past the end of its scene; the overshoot is dropped and the next scene
    // starts at a block boundary with its full length. The loop also steps over scenes of zero
    // frames.
    while (sceneLeft <= 0)
    {
        if (sceneIndex == scenes.size())
            return false;
        startScene (scenes[sceneIndex], settings);
        resetPending = scenes[sceneIndex].resetFirst;
        sceneLeft = scenes[sceneIndex++].frames;
        sceneStarted = true;
    }

    block.frames = blockSize;
    block.mono = false;
    if (pattern == Blocks::varied)
    {
        const float pick = unit();
        block.frames = pick < 0.03f   ? 0
                       : pick < 0.18f ? 1 + static_cast<int> (random() % 8)
                                      : 9 + static_cast<int> (random() % 692);
        block.mono = unit() < 0.04f;
    }

    block.sceneStarts = sceneStarted;
    block.resetFirst = resetPending;
    // Cleared once copied into the block, so just the first block of a scene carries the flags,
    // even when that block is empty.
    sceneStarted = resetPending = false;
    // Indexed by the value of Kind, so the order here must follow the enum's.
    static constexpr const char* names[] { "playing",       "tightening",      "quiet",          "corrupt",
                                           "short silence", "silence to idle", "moving silence", "extreme" };
    block.scene = names[static_cast<int> (kind)];

    performerEvents (settings, block.frames);

    const auto n = static_cast<std::size_t> (block.frames);
    left.resize (n);
    right.resize (n);
    const bool silent = kind == Kind::shortSilence || kind == Kind::silenceToIdle || kind == Kind::movingSilence;
    for (std::size_t i = 0; i < n; ++i)
    {
        left[i] = silent ? 0.0f : material (0);
        right[i] = silent ? 0.0f : material (1);
    }

    sceneLeft -= block.frames;
    played += block.frames;
    return true;
}

} // namespace tarv::test
