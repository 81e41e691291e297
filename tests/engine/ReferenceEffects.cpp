/*
 * Computes a stereo effects chain one frame at a time: filter, drive, chorus and phaser per
 * channel, then a cross-fed delay and an eight-line room. prepare sizes the delay lines and must
 * come first, because beginBlock derives the room gains and the echo time from their lengths.
 * beginBlock turns the settings into targets, and process glides the live values toward them on
 * each frame, so it needs a beginBlock before it. The write positions and filter states carry over
 * from frame to frame until reset clears them.
 */
#include "ReferenceEffects.h"
#include "engine/Maths.h"

#include <algorithm>
#include <cmath>

namespace tarv::reference
{

namespace
{
constexpr double pi = 3.14159265359;
constexpr double twoPi = 6.28318530718;

/** Clamps an amount to 0..1; NaN lands on 0 (std::max returns its first
        argument when the comparison fails). */
float clampAmount (float value) noexcept { return std::min (1.0f, std::max (0.0f, value)); }

std::size_t nextPosition (std::size_t position, std::size_t length) noexcept
{
    return position + 1 == length ? 0 : position + 1;
}

/** Linear interpolation at a fractional position 0 <= position < length.
        A position a hair below the length can round up to the length itself
        when the wrap is added; that index is taken modulo the length. */
float readInterpolated (const float* line, std::size_t length, double position) noexcept
{
    // The fraction is taken before the index wraps. With length 100 and a position rounded up to
    // 100.0, i is 100 and the fraction 0, so the result is line[0]; wrapping first would give a
    // fraction of 100.
    auto i = static_cast<std::size_t> (position);
    const auto fraction = static_cast<float> (position - static_cast<double> (i));
    i = i >= length ? i - length : i;
    const float here = line[i];
    return here + fraction * (line[nextPosition (i, length)] - here);
}

/** One-pole glide toward a block target, once per frame. */
void glide (float& value, float goal, float coefficient) noexcept { value = value + (goal - value) * coefficient; }

std::size_t lineLength (double sampleRate, double seconds, std::size_t extra)
{
    return static_cast<std::size_t> (sampleRate * seconds) + extra;
}

void clear (std::vector<float>& line) { std::fill (line.begin(), line.end(), 0.0f); }
} // namespace

void Effects::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;

    // The longest echo is 1 s (30 / 30 at the lowest tempo of 30 bpm), so 1.1 s holds it with room
    // to spare.
    for (auto& line : echoLine)
        line.assign (lineLength (sampleRate, 1.1, 4), 0.0f);

    for (auto& line : chorusLine)
        line.assign (lineLength (sampleRate, 0.05, 4), 0.0f);

    for (std::size_t j = 0; j < roomLine.size(); ++j)
        roomLine[j].assign (lineLength (sampleRate, roomLineSeconds[j], 1), 0.0f);

    for (std::size_t k = 0; k < diffuserLine.size(); ++k)
        diffuserLine[k].assign (lineLength (sampleRate, diffuserSeconds[k], 1), 0.0f);

    reset();
}

// Clears the sound but keeps the line lengths, so it allocates nothing. The goals in target, the
// echo time and the smoothing stay as they were, while filter mode and room gains go back to fixed
// values; beginBlock brings them all into line with the settings again.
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
}

void Effects::beginBlock (const Settings& settings) noexcept
{
    // std::clamp returns NaN unchanged because both its comparisons fail, so non-finite values are
    // replaced beforehand. Infinity takes the fallback too, not the nearest limit: an infinite
    // resonance becomes 0, whereas clampAmount turns an infinite drive into 1.
    target.cutoff = std::isfinite (settings.cutoffHz) ? std::clamp (settings.cutoffHz, 20.0f, 20000.0f) : 20000.0f;
    target.drive = clampAmount (settings.drive);
    target.chorus = clampAmount (settings.chorus);
    target.phaser = clampAmount (settings.phaser);
    target.delay = clampAmount (settings.delay);
    target.room = clampAmount (settings.roomMix);
    target.resonance = std::isfinite (settings.resonance) ? std::clamp (settings.resonance, 0.0f, 1.0f) : 0.0f;
    target.roomTone = std::isfinite (settings.roomTone) ? std::clamp (settings.roomTone, 0.0f, 1.0f) : 0.5f;

    filterMixTarget.fill (0.0f);
    // Just one response has a target of 1, and process crossfades toward it when the mode changes.
    // Modes out of range land on the nearest valid one: -1 acts as 0 and 3 as 2.
    filterMixTarget[static_cast<std::size_t> (std::clamp (settings.filterMode, 0, 2))] = 1.0f;

    // Each line's loop gain loses 60 dB over the room time (RT60).
    const float roomTime = std::isfinite (settings.roomTime) ? std::clamp (settings.roomTime, 0.3f, 6.0f) : 1.8f;
    const double decaySamples = static_cast<double> (roomTime) * sampleRate;

    // Sound passes through a short line more often, so its gain must be nearer 1 for all lines to
    // decay together. A 0.05 s line with a room time of 1.5 s gets 0.001^(1/30), about 0.794, and
    // 30 passes of that give 0.001.
    for (std::size_t j = 0; j < roomLine.size(); ++j)
        roomGainTarget[j] =
            static_cast<float> (maths::pow (0.001, static_cast<double> (roomLine[j].size()) / decaySamples));

    // An eighth note; the read point jumps when the tempo changes.
    const double bpm = std::isfinite (settings.bpm) ? std::clamp (settings.bpm, 30.0, 300.0) : 120.0;
    // At 120 bpm and 48 kHz this is 12000 frames. The delay must be at least 1 because process
    // reads the echo before it writes the current slot: at 0.5 the interpolation would blend in
    // that slot's oldest sample.
    echoDelay = std::min (static_cast<double> (echoLine[0].size()) - 2.0, std::max (1.0, 30.0 * sampleRate / bpm));

    // About 0.00208 at 48 kHz, so after 480 frames a glide has covered some 63 % of the way.
    smoothing = static_cast<float> (1.0 - maths::exp (-1.0 / (0.01 * sampleRate)));
}

void Effects::process (std::array<float, 2>& frame) noexcept
{
    // 10 ms one-pole glides toward the block's targets.
    const float s = smoothing;
    glide (current.cutoff, target.cutoff, s);
    glide (current.drive, target.drive, s);
    glide (current.chorus, target.chorus, s);
    glide (current.phaser, target.phaser, s);
    glide (current.delay, target.delay, s);
    glide (current.room, target.room, s);
    glide (current.resonance, target.resonance, s);
    glide (current.roomTone, target.roomTone, s);
    for (std::size_t i = 0; i < filterMix.size(); ++i)
        glide (filterMix[i], filterMixTarget[i], s);

    // One free-running 0.35 Hz oscillator for chorus and phaser.
    const double advancedPhase = lfoPhase + 0.35 / sampleRate;
    lfoPhase = advancedPhase - std::floor (advancedPhase);

    // Trapezoidal (zero-delay-feedback) state-variable filter, prewarped cutoff.
    const double cutoffHz = std::min (0.45 * sampleRate, static_cast<double> (current.cutoff));
    // The limit of 0.45 times the sample rate keeps the argument below pi/2, where tan has its
    // pole and the coefficients would blow up.
    const double g = maths::tan (pi * cutoffHz / sampleRate);
    const double r = current.resonance;
    // The reciprocal of Q, which goes from 0.707 at resonance 0 to 8 at resonance 1. Squaring r
    // keeps the rise gentle at first: 0.5 gives a Q of about 2.53.
    const double damping = 1.0 / (0.70710678 + 7.29289322 * (r * r));
    const double a1 = 1.0 / (1.0 + g * (g + damping));
    const double a2 = g * a1;
    const double a3 = g * a2;

    // The low-pass opens into a plain wire over the top 500 Hz of the cutoff.
    const float lowFade = std::clamp ((20000.0f - current.cutoff) / 500.0f, 0.0f, 1.0f);
    const float lowWeight = filterMix[0];
    const float highWeight = filterMix[1];
    const float bandWeight = filterMix[2];

    // tanh waveshaper normalised so that 1 maps to 1.
    const float drive = current.drive;
    // A glide toward 0 only creeps up on it, so a small threshold, not a test for 0, lets the
    // shaper be skipped.
    const bool driven = drive > 0.00001f;
    const float driveGain = 8.0f * drive + 1.0f;
    const float driveNorm = driven ? maths::tanh (driveGain) : 1.0f;

    const float chorusAmount = current.chorus;
    const float phaserAmount = current.phaser;
    const auto chorusLength = chorusLine[0].size();
    const auto chorusWrite = static_cast<std::size_t> (chorusPos);

    for (std::size_t c = 0; c < 2; ++c)
    {
        const auto channel = static_cast<double> (c);
        float x = frame[c];

        const double xd = x;
        const double e = xd - svfLow[c];
        const double band = a1 * svfBand[c] + a2 * e;
        const double low = svfLow[c] + a2 * svfBand[c] + a3 * e;
        // Each integrator state becomes twice the new output minus the old state. This must wait
        // until band and low are both computed, since both use the old svfBand.
        svfBand[c] = 2.0 * band - svfBand[c];
        svfLow[c] = 2.0 * low - svfLow[c];
        const double high = xd - damping * band - low;
        // Crossfade of the three responses in double, rounded to float once.
        x = static_cast<float> (lowWeight * (xd + lowFade * (low - xd)) + highWeight * high
                                + bandWeight * (damping * band));

        if (driven)
            x = x + (maths::tanh (driveGain * x) / driveNorm - x) * drive;

        // Chorus: one modulated delay line, 10..18 ms, right a quarter cycle ahead.
        float* chorus = chorusLine[c].data();
        chorus[chorusWrite] = x;
        const double chorusDelay = (0.014 + 0.004 * maths::sin (twoPi * (lfoPhase + 0.25 * channel))) * sampleRate;
        // One wrap is enough, because the longest delay of 18 ms is well below the 50 ms line.
        double readPosition = static_cast<double> (chorusWrite) - chorusDelay;
        if (readPosition < 0.0)
            readPosition = readPosition + static_cast<double> (chorusLength);
        const float delayed = readInterpolated (chorus, chorusLength, readPosition);
        x = x * (1.0f - 0.35f * chorusAmount) + 0.35f * chorusAmount * delayed;

        // Phaser: four first-order allpasses (a + z^-1) / (1 + a z^-1), 200..1000 Hz.
        const double centreHz = 600.0 + 400.0 * maths::sin (twoPi * (lfoPhase + 0.15 * channel));
        const auto t = static_cast<float> (maths::tan (pi * centreHz / sampleRate));
        const float a = (t - 1.0f) / (t + 1.0f);
        auto& stages = phaserState[c];
        float u = x;
        for (auto& state : stages)
        {
            // The output comes first because the new state depends on it. One stored value per
            // stage is enough, and each stage's output is the next one's input.
            const float o = a * u + state;
            state = u - a * o;
            u = o;
        }
        // At full amount dry and shifted signal are mixed half and half, so frequencies that the
        // four stages turn by half a cycle cancel out.
        x = x * (1.0f - 0.5f * phaserAmount) + 0.5f * phaserAmount * u;

        frame[c] = x;
    }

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
        // Each line's input needs the other channel's echo, so both are read before either line is
        // written.
        const float dL = readInterpolated (left, leftLength, leftRead);
        const float dR = readInterpolated (right, rightLength, rightRead);

        // tanh holds the line within -1 to 1 however loud the input is, and the factor 0.38 makes
        // repeats fade: 1, 0.38, 0.144. The lines are fed even when wet is 0, so turning the delay
        // up brings in echoes already under way.
        left[write] = maths::tanh (xL + 0.38f * dR);
        frame[0] = xL + 0.5f * wet * dL;
        right[write] = maths::tanh (xR + 0.38f * dL);
        frame[1] = xR + 0.5f * wet * dR;
    }

    processRoom (frame);

    echoPos = nextPosition (static_cast<std::size_t> (echoPos), echoLine[0].size());
    chorusPos = nextPosition (chorusWrite, chorusLength);
}

// Runs one frame of a feedback delay network. The diffused input and the mixed outputs of all
// eight lines go back into the lines, so every line must be read before the first one is written.
// As with the delay, the lines keep running when the room amount is 0.
void Effects::processRoom (std::array<float, 2>& frame) noexcept
{
    // Input diffusion: two Schroeder allpasses in series per side.
    auto diffuse = [this] (std::size_t k, float in) noexcept
    {
        float* line = diffuserLine[k].data();
        const auto pos = static_cast<std::size_t> (diffuserPos[k]);
        // The slot read here is overwritten on the next line, so the delay equals the full line
        // length. The stored value needs the finished output, which fixes the order of the two
        // steps.
        const float out = line[pos] - 0.65f * in;
        line[pos] = in + 0.65f * out;
        diffuserPos[k] = nextPosition (pos, diffuserLine[k].size());
        return out;
    };

    const float yL = frame[0];
    const float yR = frame[1];
    const float uL = diffuse (2, diffuse (0, yL));
    const float uR = diffuse (3, diffuse (1, yR));

    // Damping corner from 1000 Hz (tone 0) to 12000 Hz (tone 1).
    const double pole =
        maths::exp (-twoPi * 1000.0 * maths::pow (12.0, static_cast<double> (current.roomTone)) / sampleRate);
    // The corner is 1000 * 12^tone Hz, so tone 0.5 gives about 3464 Hz. At 48 kHz and tone 0, b is
    // about 0.123; a larger b lets more treble survive each pass.
    const auto b = static_cast<float> (1.0 - pole);

    std::array<float, numRoomLines> d;
    for (std::size_t j = 0; j < numRoomLines; ++j)
    {
        const float r = roomLine[j][static_cast<std::size_t> (roomPos[j])];
        roomDamp[j] = roomDamp[j] + (r - roomDamp[j]) * b;
        roomGain[j] = roomGain[j] + (roomGainTarget[j] - roomGain[j]) * smoothing;
        d[j] = roomDamp[j];
    }

    // Left takes the even lines and right the odd ones, so the two sides carry different tails.
    const float wL = d[0] + d[2] - d[4] + d[6];
    const float wR = d[1] - d[3] + d[5] + d[7];

    // Feedback matrix: unnormalised Hadamard (Sylvester order) by a fast
    // Walsh-Hadamard transform, scaled by 1/sqrt(8) below.
    auto h = d;
    // Three passes with spans 1, 2 and 4 combine all eight values using sums and differences
    // alone. Each pass doubles the total energy, 8 times in all, which the factor 0.35355338 below
    // undoes. Without it the loop would grow; with it the decay is left to roomGain and the
    // damping.
    for (std::size_t span = 1; span < numRoomLines; span *= 2)
        for (std::size_t i = 0; i < numRoomLines; i += 2 * span)
            for (std::size_t j = i; j < i + span; ++j)
            {
                // Both values are copied first, since h[j] is overwritten before the difference is
                // taken.
                const float first = h[j];
                const float second = h[j + span];
                h[j] = first + second;
                h[j + span] = first - second;
            }

    const float eL = 0.18f * uL;
    const float eR = 0.18f * uR;
    const std::array<float, numRoomLines> injection { eL, eR, -eL, -eR, eL, eR, -eL, -eR };

    for (std::size_t j = 0; j < numRoomLines; ++j)
    {
        const auto pos = static_cast<std::size_t> (roomPos[j]);
        // Replaces the sample read above, so it returns after one full line length.
        roomLine[j][pos] = h[j] * 0.35355338f * roomGain[j] + injection[j];
        roomPos[j] = nextPosition (pos, roomLine[j].size());
    }

    const float wet = current.room;
    frame[0] = yL + 0.35f * wet * wL;
    frame[1] = yR + 0.35f * wet * wR;
}
} // namespace tarv::reference
