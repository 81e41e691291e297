#include "Effects.h"
#include "EffectsDetail.h"

#include <algorithm>
#include <cmath>

namespace tarv
{

namespace
{
    using namespace effects_detail;

    /** Clamps an amount to 0..1; NaN lands on 0 (std::max returns its first
        argument when the comparison fails). */
    float clampAmount (float value) noexcept { return std::min (1.0f, std::max (0.0f, value)); }

    std::size_t lineLength (double sampleRate, double seconds, std::size_t extra)
    {
        return static_cast<std::size_t> (sampleRate * seconds) + extra;
    }

    void clear (std::vector<float>& line) { std::fill (line.begin(), line.end(), 0.0f); }
} // namespace

void Effects::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    oscillatorStep = 0.35 / sampleRate;

    for (auto& line : echoLine)
        line.assign (lineLength (sampleRate, 1.1, 4), 0.0f);

    for (auto& line : chorusLine)
        line.assign (lineLength (sampleRate, 0.05, 4), 0.0f);

    for (std::size_t j = 0; j < roomLine.size(); ++j)
        roomLine[j].assign (lineLength (sampleRate, roomLineSeconds[j], 1), 0.0f);

    for (std::size_t k = 0; k < diffuserLine.size(); ++k)
        diffuserLine[k].assign (lineLength (sampleRate, diffuserSeconds[k], 1), 0.0f);

    std::size_t i = 0;
    for (const auto* lines : { &echoLine[0], &echoLine[1], &chorusLine[0], &chorusLine[1] })
        trackedLength[i++] = lines->size();
    for (const auto& line : diffuserLine)
        trackedLength[i++] = line.size();
    for (const auto& line : roomLine)
        trackedLength[i++] = line.size();

    reset();
}

void Effects::reset()
{
    lfoPhase = 0.0;
    current = Controls {};
    filterMix = { 1.0f, 0.0f, 0.0f };
    filterMixTarget = { 1.0f, 0.0f, 0.0f };
    roomGain.fill (0.7f);
    roomGainTarget.fill (0.7f);

    for (auto& line : echoLine)
        clear (line);
    for (auto& line : chorusLine)
        clear (line);
    for (auto& line : roomLine)
        clear (line);
    for (auto& line : diffuserLine)
        clear (line);

    diffuserPos.fill (0);
    echoPos = 0;
    chorusPos = 0;
    roomPos.fill (0);
    roomDamp.fill (0.0f);
    svfBand.fill (0.0);
    svfLow.fill (0.0);
    for (auto& stages : phaserState)
        stages.fill (0.0f);

    glidesSettled = false;
    silence = Silence::none;
    lineRunsCounting = linesUniform = previousQualified = false;
    roomGainsKnown = false; // the targets were set to 0.7 above
    smoothingKnown = filterKnown = driveKnown = dampingKnown = false;
}

void Effects::beginBlock (const Settings& settings) noexcept
{
    const Controls previousTarget = target;
    const auto previousMix = filterMixTarget;
    const auto previousGains = roomGainTarget;
    const float previousSmoothing = smoothing;

    target.cutoff = std::isfinite (settings.cutoffHz) ? std::clamp (settings.cutoffHz, 20.0f, 20000.0f) : 20000.0f;
    target.drive = clampAmount (settings.drive);
    target.chorus = clampAmount (settings.chorus);
    target.phaser = clampAmount (settings.phaser);
    target.delay = clampAmount (settings.delay);
    target.room = clampAmount (settings.roomMix);
    target.resonance = std::isfinite (settings.resonance) ? std::clamp (settings.resonance, 0.0f, 1.0f) : 0.0f;
    target.roomTone = std::isfinite (settings.roomTone) ? std::clamp (settings.roomTone, 0.0f, 1.0f) : 0.5f;

    filterMixTarget.fill (0.0f);
    filterMixTarget[static_cast<std::size_t> (std::clamp (settings.filterMode, 0, 2))] = 1.0f;

    updateRoomGainTargets (std::isfinite (settings.roomTime) ? std::clamp (settings.roomTime, 0.3f, 6.0f) : 1.8f);

    // An eighth note; the read point jumps when the tempo changes.
    const double bpm = std::isfinite (settings.bpm) ? std::clamp (settings.bpm, 30.0, 300.0) : 120.0;
    echoDelay = std::min (static_cast<double> (echoLine[0].size()) - 2.0, std::max (1.0, 30.0 * sampleRate / bpm));

    if (! (smoothingKnown && sameBits (smoothingRate, sampleRate)))
    {
        smoothing = static_cast<float> (1.0 - std::exp (-1.0 / (0.01 * sampleRate)));
        oscillatorStep = 0.35 / sampleRate;
        smoothingKnown = true;
        smoothingRate = sampleRate;
    }

    // Settled glides stay settled unless a target or the coefficient moved.
    if (! (sameBits (previousTarget, target) && sameBits (previousMix, filterMixTarget)
           && sameBits (previousGains, roomGainTarget) && sameBits (previousSmoothing, smoothing)))
        glidesSettled = false;
}

void Effects::advanceOscillator() noexcept
{
    // One free-running 0.35 Hz oscillator for chorus and phaser.
    lfoPhase = wrapPhase (lfoPhase + oscillatorStep);
}

const Effects::FilterCoefficients& Effects::filterCoefficients() noexcept
{
    if (filterKnown && sameBits (filterCutoff, current.cutoff) && sameBits (filterResonance, current.resonance)
        && sameBits (filterRate, sampleRate))
        return filter;

    // Trapezoidal (zero-delay-feedback) state-variable filter, prewarped cutoff.
    const double cutoffHz = std::min (0.45 * sampleRate, static_cast<double> (current.cutoff));
    const double g = std::tan (pi * cutoffHz / sampleRate);
    const double r = current.resonance;
    filter.damping = 1.0 / (0.70710678 + 7.29289322 * (r * r));
    filter.a1 = 1.0 / (1.0 + g * (g + filter.damping));
    filter.a2 = g * filter.a1;
    filter.a3 = g * filter.a2;

    filterKnown = true;
    filterCutoff = current.cutoff;
    filterResonance = current.resonance;
    filterRate = sampleRate;
    return filter;
}

float Effects::driveNormaliser (float driveGain) noexcept
{
    if (! (driveKnown && sameBits (driveGainKey, driveGain)))
    {
        driveNormValue = std::tanh (driveGain);
        driveKnown = true;
        driveGainKey = driveGain;
    }
    return driveNormValue;
}

float Effects::roomDampingCoefficient() noexcept
{
    if (! (dampingKnown && sameBits (dampingTone, current.roomTone) && sameBits (dampingRate, sampleRate)))
    {
        // Damping corner from 1000 Hz (tone 0) to 12000 Hz (tone 1).
        const double pole = std::exp (-twoPi * 1000.0 * std::pow (12.0, static_cast<double> (current.roomTone)) / sampleRate);
        dampingValue = static_cast<float> (1.0 - pole);
        dampingKnown = true;
        dampingTone = current.roomTone;
        dampingRate = sampleRate;
    }
    return dampingValue;
}

template <bool zeroInput>
void Effects::processRoom (std::array<float, 2>& frame, LineWrites& writes) noexcept
{
    // Input diffusion: two Schroeder allpasses in series per side.
    auto diffuse = [this, &writes] (std::size_t k, float in) noexcept
    {
        float* line = diffuserLine[k].data();
        const auto pos = static_cast<std::size_t> (diffuserPos[k]);
        const float out = line[pos] - 0.65f * in;
        line[pos] = in + 0.65f * out;
        if constexpr (zeroInput)
            writes[4 + k] = line[pos];
        diffuserPos[k] = nextPosition (pos, diffuserLine[k].size());
        return out;
    };

    const float yL = frame[0];
    const float yR = frame[1];
    const float uL = diffuse (2, diffuse (0, yL));
    const float uR = diffuse (3, diffuse (1, yR));

    // One-pole low-pass in each line's loop; roomGain glided with the other controls.
    const float b = roomDampingCoefficient();

    std::array<float, numRoomLines> d;
    for (std::size_t j = 0; j < numRoomLines; ++j)
    {
        const float r = roomLine[j][static_cast<std::size_t> (roomPos[j])];
        roomDamp[j] = roomDamp[j] + (r - roomDamp[j]) * b;
        d[j] = roomDamp[j];
    }

    const float wL = d[0] + d[2] - d[4] + d[6];
    const float wR = d[1] - d[3] + d[5] + d[7];

    // Feedback matrix: unnormalised Hadamard (Sylvester order) by a fast
    // Walsh-Hadamard transform in three passes of spans 1, 2 and 4, each
    // butterfly (a, b) -> (a + b, a - b); scaled by 1/sqrt(8) below.
    auto h = d;
    auto butterfly = [&h] (std::size_t first, std::size_t second) noexcept
    {
        const float p = h[first];
        const float q = h[second];
        h[first] = p + q;
        h[second] = p - q;
    };
    butterfly (0, 1), butterfly (2, 3), butterfly (4, 5), butterfly (6, 7);
    butterfly (0, 2), butterfly (1, 3), butterfly (4, 6), butterfly (5, 7);
    butterfly (0, 4), butterfly (1, 5), butterfly (2, 6), butterfly (3, 7);

    const float eL = 0.18f * uL;
    const float eR = 0.18f * uR;
    const std::array<float, numRoomLines> injection { eL, eR, -eL, -eR, eL, eR, -eL, -eR };

    for (std::size_t j = 0; j < numRoomLines; ++j)
    {
        const auto pos = static_cast<std::size_t> (roomPos[j]);
        roomLine[j][pos] = h[j] * 0.35355338f * roomGain[j] + injection[j];
        if constexpr (zeroInput)
            writes[4 + numDiffusers + j] = roomLine[j][pos];
        roomPos[j] = nextPosition (pos, roomLine[j].size());
    }

    const float wet = current.room;
    frame[0] = yL + 0.35f * wet * wL;
    frame[1] = yR + 0.35f * wet * wR;
}

template <bool zeroInput>
void Effects::processFrame (std::array<float, 2>& frame) noexcept
{
    if (! glidesSettled)
        glideControls();

    // A zero frame with settled controls and uniform lines may find every
    // recursion standing still; then the frames after it repeat it.
    const bool watched = zeroInput && glidesSettled && linesUniform;
    RecursionStates before;
    if (watched)
        before = recursionStates();

    advanceOscillator();

    // What the oscillator steers comes first: it depends on no sample, so
    // these sines and tangents overlap with one another. The left channel's
    // offsets 0.25 x 0 and 0.15 x 0 are both +0: one sine serves the left
    // chorus and the left phaser.
    const double leftSine = std::sin (twoPi * (lfoPhase + 0.0));
    const std::array<double, 2> chorusSine { leftSine, std::sin (twoPi * (lfoPhase + 0.25)) };
    const std::array<double, 2> phaserSine { leftSine, std::sin (twoPi * (lfoPhase + 0.15)) };

    std::array<float, 2> allpass; // phaser coefficient per channel, 200..1000 Hz
    for (std::size_t c = 0; c < 2; ++c)
    {
        const double centreHz = 600.0 + 400.0 * phaserSine[c];
        const auto t = static_cast<float> (std::tan (pi * centreHz / sampleRate));
        allpass[c] = (t - 1.0f) / (t + 1.0f);
    }

    const auto& coefficients = filterCoefficients();
    const double damping = coefficients.damping;
    const double a1 = coefficients.a1;
    const double a2 = coefficients.a2;
    const double a3 = coefficients.a3;

    // The low-pass opens into a plain wire over the top 500 Hz of the cutoff.
    const float lowFade = std::clamp ((20000.0f - current.cutoff) / 500.0f, 0.0f, 1.0f);
    const float lowWeight = filterMix[0];
    const float highWeight = filterMix[1];
    const float bandWeight = filterMix[2];

    [[maybe_unused]] LineWrites writes; // what each line receives, kept for zero frames
    std::array<float, 2> x = frame;

    for (std::size_t c = 0; c < 2; ++c)
    {
        const double xd = x[c];
        const double e = xd - svfLow[c];
        const double band = a1 * svfBand[c] + a2 * e;
        const double low = svfLow[c] + a2 * svfBand[c] + a3 * e;
        svfBand[c] = 2.0 * band - svfBand[c];
        svfLow[c] = 2.0 * low - svfLow[c];
        const double high = xd - damping * band - low;
        // Crossfade of the three responses in double, rounded to float once.
        x[c] = static_cast<float> (lowWeight * (xd + lowFade * (low - xd)) + highWeight * high + bandWeight * (damping * band));
    }

    // tanh waveshaper normalised so that 1 maps to 1.
    const float drive = current.drive;
    if (drive > 0.00001f)
    {
        const float driveGain = 8.0f * drive + 1.0f;
        const float driveNorm = driveNormaliser (driveGain);
        for (auto& sample : x)
            sample = sample + (std::tanh (driveGain * sample) / driveNorm - sample) * drive;
    }

    // Chorus: one modulated delay line per channel, 10..18 ms, right a quarter cycle ahead.
    const float chorusAmount = current.chorus;
    const auto chorusLength = chorusLine[0].size();
    const auto chorusWrite = static_cast<std::size_t> (chorusPos);
    for (std::size_t c = 0; c < 2; ++c)
    {
        float* chorus = chorusLine[c].data();
        chorus[chorusWrite] = x[c];
        if constexpr (zeroInput)
            writes[2 + c] = x[c];
        const double chorusDelay = (0.014 + 0.004 * chorusSine[c]) * sampleRate;
        double readPosition = static_cast<double> (chorusWrite) - chorusDelay;
        if (readPosition < 0.0)
            readPosition = readPosition + static_cast<double> (chorusLength);
        const float delayed = readInterpolated (chorus, chorusLength, readPosition);
        x[c] = x[c] * (1.0f - 0.35f * chorusAmount) + 0.35f * chorusAmount * delayed;
    }

    // Phaser: four first-order allpasses (a + z^-1) / (1 + a z^-1) per
    // channel, the two channels' stages interleaved.
    [[maybe_unused]] const std::uint32_t phaserInputs = bitsOf (x[0]) | bitsOf (x[1]);
    std::array<float, 2> u = x;
    for (std::size_t m = 0; m < 4; ++m)
        for (std::size_t c = 0; c < 2; ++c)
        {
            float& state = phaserState[c][m];
            const float o = allpass[c] * u[c] + state;
            state = u[c] - allpass[c] * o;
            u[c] = o;
        }
    const float phaserAmount = current.phaser;
    for (std::size_t c = 0; c < 2; ++c)
        frame[c] = x[c] * (1.0f - 0.5f * phaserAmount) + 0.5f * phaserAmount * u[c];

    // Ping-pong delay: each line is fed from the other channel's echo.
    {
        const float xL = frame[0];
        const float xR = frame[1];
        const float wet = current.delay;
        const auto write = static_cast<std::size_t> (echoPos);
        float* left = echoLine[0].data();
        float* right = echoLine[1].data();
        const auto leftLength = echoLine[0].size();
        const auto rightLength = echoLine[1].size();

        const double p = static_cast<double> (write) - echoDelay;
        const double leftRead = p >= 0.0 ? p : p + static_cast<double> (leftLength);
        const double rightRead = p >= 0.0 ? p : p + static_cast<double> (rightLength);
        const float dL = readInterpolated (left, leftLength, leftRead);
        const float dR = readInterpolated (right, rightLength, rightRead);

        left[write] = std::tanh (xL + 0.38f * dR);
        frame[0] = xL + 0.5f * wet * dL;
        right[write] = std::tanh (xR + 0.38f * dL);
        frame[1] = xR + 0.5f * wet * dR;
        if constexpr (zeroInput)
        {
            writes[0] = left[write];
            writes[1] = right[write];
        }
    }

    processRoom<zeroInput> (frame, writes);

    echoPos = nextPosition (static_cast<std::size_t> (echoPos), echoLine[0].size());
    chorusPos = nextPosition (chorusWrite, chorusLength);

    // Only zero frames can lead into silence; any other frame starts the count again.
    if constexpr (zeroInput)
        noteZeroFrame (writes, watched, before, phaserInputs, frame);
    else
        lineRunsCounting = linesUniform = previousQualified = false;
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

    if (bitsOf (frame[0]) == 0 && bitsOf (frame[1]) == 0)
        processFrame<true> (frame);
    else
        processFrame<false> (frame);
}

} // namespace tarv
