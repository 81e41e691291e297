#include "EffectsFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <limits>
#include <random>
#include <string>

namespace
{
using effects_test::Chain;
using effects_test::decibels;
using effects_test::everythingOn;
using effects_test::sameBits;
using effects_test::sineGain;

//==============================================================================
// With the filter wide open, no drive, chorus, phaser, delay or room, the
// chain is a wire from the first frame after a reset; the engine relies on it.
struct IdentityCase
{
    const char* name;
    void (*adjust) (tarv::Settings&);
};

class EffectsIdentity : public testing::TestWithParam<IdentityCase>
{
};

TEST_P (EffectsIdentity, ReturnsTheInputBitForBitAfterReset)
{
    Chain chain (everythingOn());
    std::minstd_rand random (7);
    std::uniform_real_distribution<float> noise (-4.0f, 4.0f);
    for (int n = 0; n < 20000; ++n) // fill every line and state with something
        chain.step (noise (random), noise (random));

    chain.effects.reset();
    tarv::Settings settings;
    GetParam().adjust (settings);
    chain.apply (settings);

    for (int n = 0; n < 96000; ++n) // two seconds at 48 kHz, longer than every line
    {
        const float left = n % 1000 == 0 ? 1.0e-30f : noise (random);
        const float right = noise (random);
        const auto out = chain.step (left, right);
        ASSERT_TRUE (sameBits (out[0], left)) << "frame " << n;
        ASSERT_TRUE (sameBits (out[1], right)) << "frame " << n;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Settings, EffectsIdentity,
    testing::Values (IdentityCase { "Defaults", [] (tarv::Settings&) {} },
                     IdentityCase { "FullResonance", [] (tarv::Settings& s) { s.resonance = 1.0f; } },
                     IdentityCase { "LongDarkRoomFastTempo",
                                    [] (tarv::Settings& s)
                                    {
                                        s.roomTime = 6.0f;
                                        s.roomTone = 0.0f;
                                        s.bpm = 300.0;
                                    } },
                     IdentityCase { "DriveAtThreshold", [] (tarv::Settings& s) { s.drive = 0.00001f; } },
                     IdentityCase { "ModeBelowRangeIsLowPass", [] (tarv::Settings& s) { s.filterMode = -5; } },
                     IdentityCase { "HugeCutoffIsClamped", [] (tarv::Settings& s) { s.cutoffHz = 1.0e9f; } },
                     IdentityCase { "NanCutoffFallsBackTo20k",
                                    [] (tarv::Settings& s) { s.cutoffHz = std::numeric_limits<float>::quiet_NaN(); } }),
    [] (const testing::TestParamInfo<IdentityCase>& info) { return std::string (info.param.name); });

TEST (EffectsSilence, ZeroInGivesZeroOutWithEveryStageOn)
{
    Chain chain (everythingOn());
    chain.settle();
    for (int n = 0; n < 48000; ++n)
    {
        const auto out = chain.step (0.0f, 0.0f);
        ASSERT_EQ (out[0], 0.0f) << "frame " << n;
        ASSERT_EQ (out[1], 0.0f) << "frame " << n;
    }
}

//==============================================================================
// Filter responses against the bilinear transform of the analog prototype
// H(s) = {1, s^2, s/Q} / (s^2 + s/Q + 1), evaluated at the prewarped ratio
// tan(pi f / fs) / tan(pi fc / fs).
struct ResponseCase
{
    const char* name;
    double sampleRate;
    int mode;
    float cutoff;
    float resonance;
    double frequency;
    double effectiveCutoff; // the cutoff after the 0.45 * fs limit
};

double prototypeGainDb (const ResponseCase& c)
{
    const double pi = 3.141592653589793;
    const double w = std::tan (pi * c.frequency / c.sampleRate) / std::tan (pi * c.effectiveCutoff / c.sampleRate);
    const double r = c.resonance;
    const double q = 0.70710678 + 7.29289322 * r * r; // Butterworth at 0, 8 at full resonance
    const std::complex<double> s (0.0, w);
    const auto denominator = s * s + s / q + 1.0;
    const std::complex<double> numerator = c.mode == 0 ? std::complex<double> (1.0) : c.mode == 1 ? s * s : s / q;
    auto response = numerator / denominator;
    if (c.mode == 0) // the low-pass fades to a wire over the top 500 Hz of the cutoff
        response = 1.0 + std::clamp ((20000.0 - c.cutoff) / 500.0, 0.0, 1.0) * (response - 1.0);
    return decibels (std::abs (response));
}

class EffectsFilterResponse : public testing::TestWithParam<ResponseCase>
{
};

TEST_P (EffectsFilterResponse, MatchesTheAnalogPrototype)
{
    const auto c = GetParam();
    tarv::Settings settings;
    settings.filterMode = c.mode;
    settings.cutoffHz = c.cutoff;
    settings.resonance = c.resonance;
    Chain chain (settings, c.sampleRate);
    chain.settle();

    const int frames = static_cast<int> (c.sampleRate); // 1 s; the measured half holds whole periods
    EXPECT_NEAR (decibels (sineGain (chain, c.frequency, frames)), prototypeGainDb (c), 0.05);
}

INSTANTIATE_TEST_SUITE_P (Cases, EffectsFilterResponse,
                          testing::Values (
                              // about 70 dB down: the 20 kHz high-pass has no fade toward a wire
                              ResponseCase { "HighPassAt20kRejects1k", 48000.0, 1, 20000.0f, 0.0f, 1000.0, 20000.0 },
                              ResponseCase { "LowPassIsMinus3dBAtCutoff", 48000.0, 0, 1000.0f, 0.0f, 1000.0, 1000.0 },
                              ResponseCase { "FullResonancePeaksAtQ8", 48000.0, 0, 1000.0f, 1.0f, 1000.0, 1000.0 },
                              ResponseCase { "LowPassStopBand", 48000.0, 0, 1000.0f, 0.0f, 8000.0, 1000.0 },
                              ResponseCase { "LowPassFullyOnAt19500", 48000.0, 0, 19500.0f, 0.0f, 16000.0, 19500.0 },
                              ResponseCase { "LowPassHalfFadedAt19750", 48000.0, 0, 19750.0f, 0.5f, 16000.0, 19750.0 },
                              ResponseCase { "LowPassMostlyWireAt19900", 48000.0, 0, 19900.0f, 1.0f, 16000.0, 19900.0 },
                              ResponseCase { "HighPassIsMinus3dBAtCutoff", 48000.0, 1, 1000.0f, 0.0f, 1000.0, 1000.0 },
                              ResponseCase { "BandPassIsUnityAtCentre", 48000.0, 2, 1000.0f, 0.5f, 1000.0, 1000.0 },
                              ResponseCase { "BandPassSkirt", 48000.0, 2, 1000.0f, 0.5f, 250.0, 1000.0 },
                              // 0.45 * 8000 = 3600 Hz is the highest cutoff at 8 kHz
                              ResponseCase { "LowPassLimitedTo3600At8k", 8000.0, 0, 19000.0f, 0.0f, 3600.0, 3600.0 },
                              ResponseCase { "BandPassLimitedTo3600At8k", 8000.0, 2, 20000.0f, 0.0f, 3600.0, 3600.0 }),
                          [] (const testing::TestParamInfo<ResponseCase>& info)
                          { return std::string (info.param.name); });

TEST (EffectsFilter, CutoffsAbove045TimesTheRateAllActAsThatLimit)
{
    auto render = [] (float cutoff)
    {
        tarv::Settings settings;
        settings.cutoffHz = cutoff;
        settings.resonance = 0.4f;
        Chain chain (settings, 8000.0);
        chain.settle();
        std::minstd_rand random (3);
        std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
        std::vector<float> out;
        for (int n = 0; n < 4000; ++n)
            out.push_back (chain.step (noise (random), 0.0f)[0]);
        return out;
    };

    const auto limit = render (3600.0f); // 0.45 * 8000 Hz
    EXPECT_EQ (render (4000.0f), limit);
    EXPECT_EQ (render (19000.0f), limit);
    EXPECT_NE (render (3500.0f), limit);
}

TEST (EffectsFilter, ModeChangeCrossfadesWithTheTenMillisecondGlide)
{
    Chain chain;
    tarv::Settings bandPass;
    bandPass.filterMode = 2;
    chain.apply (bandPass);

    // A float glide stalls once its step drops below half an ulp of the value:
    // up to 2^-25 / smoothing (about 1.4e-5) short of 1.
    const float stall = std::ldexp (1.0f, -25) / chain.effects.stages().controls.smoothing();
    const auto& mix = chain.effects.stages().controls.mix();
    for (int n = 1; n <= 9600; ++n)
    {
        chain.step (0.25f, -0.25f);
        ASSERT_NEAR (mix[0] + mix[2], 1.0f, stall) << "frame " << n;
        ASSERT_EQ (mix[1], 0.0f);
        if (n == 480) // one time constant: 10 ms at 48 kHz
            EXPECT_NEAR (mix[0], std::exp (-1.0f), 1.0e-4f);
    }
    EXPECT_LT (mix[0], 0.01f) << "five time constants later the low-pass is all but gone";
}

//==============================================================================
TEST (EffectsDrive, FullDriveIsTanhOfNineXNormalised)
{
    tarv::Settings settings;
    settings.drive = 1.0f;
    Chain chain (settings);
    chain.settle();

    for (int i = -200; i <= 200; ++i)
    {
        const float x = static_cast<float> (i) / 100.0f; // -2 .. 2
        const auto out = chain.step (x, -x);
        const double expected = std::tanh (9.0 * x) / std::tanh (9.0); // m = 8 * 1 + 1
        EXPECT_NEAR (out[0], expected, 1.0e-6) << "x = " << x;
        EXPECT_NEAR (out[1], -expected, 1.0e-6) << "x = " << x;
    }
}

struct DriveCase
{
    float drive;
    bool bitExact;
};

class EffectsDriveThreshold : public testing::TestWithParam<DriveCase>
{
};

TEST_P (EffectsDriveThreshold, OnlyAmountsAbove1e5Shape)
{
    tarv::Settings settings;
    settings.drive = GetParam().drive;
    Chain chain (settings);
    chain.settle();

    std::minstd_rand random (11);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    int changed = 0;
    for (int n = 0; n < 2000; ++n)
    {
        const float x = noise (random);
        changed += sameBits (chain.step (x, x)[0], x) ? 0 : 1;
    }
    if (GetParam().bitExact)
        EXPECT_EQ (changed, 0);
    else
        EXPECT_GT (changed, 1000);
}

INSTANTIATE_TEST_SUITE_P (Amounts, EffectsDriveThreshold,
                          testing::Values (DriveCase { 0.0f, true }, DriveCase { -1.0f, true }, // clamped to 0
                                           DriveCase { 0.000005f, true }, DriveCase { 0.00001f, true },
                                           DriveCase { 0.0000102f, false }, DriveCase { 0.001f, false }));

//==============================================================================
// A sawtooth through the chorus at full amount: the line holds a ramp, so the
// interpolated read tells the exact delay of every frame.
TEST (EffectsChorus, ReadsTenToEighteenMillisecondsBehindRightAQuarterCycleAhead)
{
    tarv::Settings settings;
    settings.chorus = 1.0f;
    Chain chain (settings);
    chain.settle();

    constexpr int tooth = 4096;              // longer than the 864-sample maximum delay
    constexpr double cycle = 48000.0 / 0.35; // LFO period in frames
    const int frames = static_cast<int> (cycle * 1.25) + 2 * tooth;
    std::vector<double> delayLeft (static_cast<std::size_t> (frames), -1.0), delayRight = delayLeft;

    for (int n = 0; n < frames; ++n)
    {
        const int phase = n % tooth;
        const float x = static_cast<float> (phase) / tooth;
        const auto out = chain.step (x, x);
        if (n < tooth || phase < 900) // the read must not straddle the sawtooth's reset
            continue;
        // y = 0.65 x + 0.35 v, so v = (y - 0.65 x) / 0.35 and v = (phase - delay) / tooth
        auto delayOf = [&] (float y) { return phase - (y - (1.0f - 0.35f) * x) / 0.35f * tooth; };
        delayLeft[static_cast<std::size_t> (n)] = delayOf (out[0]);
        delayRight[static_cast<std::size_t> (n)] = delayOf (out[1]);
    }

    double shortest = 1.0e9, longest = 0.0;
    for (std::size_t n = 0; n < static_cast<std::size_t> (cycle) + tooth; ++n)
        if (delayLeft[n] >= 0.0)
        {
            shortest = std::min (shortest, delayLeft[n]);
            longest = std::max (longest, delayLeft[n]);
        }
    EXPECT_NEAR (shortest, 480.0, 0.1); // 10 ms at 48 kHz
    EXPECT_NEAR (longest, 864.0, 0.1);  // 18 ms at 48 kHz

    const auto quarter = static_cast<std::size_t> (std::lround (cycle / 4.0));
    int compared = 0;
    for (std::size_t n = 0; n + quarter < delayLeft.size(); ++n)
        if (delayRight[n] >= 0.0 && delayLeft[n + quarter] >= 0.0)
        {
            ASSERT_NEAR (delayRight[n], delayLeft[n + quarter], 0.01) << "frame " << n;
            ++compared;
        }
    EXPECT_GT (compared, 10000);
}

TEST (EffectsChorus, LineIsWrittenWhileTheChorusIsOff)
{
    Chain chain;
    chain.step (1.0f, 0.5f);
    EXPECT_EQ (chain.effects.stages().chorus.lines()[0][0], 1.0f);
    EXPECT_EQ (chain.effects.stages().chorus.lines()[1][0], 0.5f);
    EXPECT_EQ (chain.effects.stages().chorus.position(), 1u);
}

//==============================================================================
// Each allpass stage turns the phase by -2 atan(W / t) at the prewarped
// frequency W = tan(pi f / fs), t = tan(pi fc / fs). Four stages reach -180
// degrees, a notch against the dry half, at W = t tan(pi / 8), and come back
// in phase (-360 degrees) at fc itself.
double phaserLevel (double startPhase, double frequency, int channel)
{
    tarv::Settings settings;
    settings.phaser = 1.0f;
    Chain chain (settings);
    chain.settle();
    tarv::test::EffectsProbe::setOscillatorPhase (chain.effects, startPhase);

    double sum = 0.0, count = 0.0;
    for (int n = 0; n < 960; ++n) // 20 ms; the centre moves by well under 1 Hz near its peak
    {
        const auto x = static_cast<float> (std::sin (2.0 * 3.141592653589793 * frequency * n / 48000.0));
        const float y = chain.step (x, x)[static_cast<std::size_t> (channel)];
        if (n >= 480)
        {
            sum += static_cast<double> (y) * y;
            count += 1.0;
        }
    }
    return std::sqrt (2.0 * sum / count); // relative to the unit sine's RMS
}

TEST (EffectsPhaser, NotchesFollowTheOscillatorRightChannelAheadBy015Cycle)
{
    const double pi = 3.141592653589793;
    const double t = std::tan (pi * 1000.0 / 48000.0);                       // the centre at its 1000 Hz peak
    const double notch = 48000.0 / pi * std::atan (t * std::tan (pi / 8.0)); // about 414 Hz

    // Left: phase 0.25 puts its centre at 600 + 400 = 1000 Hz.
    EXPECT_LT (phaserLevel (0.25, notch, 0), 0.01);
    EXPECT_NEAR (phaserLevel (0.25, 1000.0, 0), 1.0, 0.01);
    EXPECT_GT (phaserLevel (0.25, notch, 1), 0.1) << "the right centre is elsewhere (835 Hz)";

    // Right: 0.15 cycle ahead, so the same centre comes at phase 0.10.
    EXPECT_LT (phaserLevel (0.10, notch, 1), 0.01);
    EXPECT_NEAR (phaserLevel (0.10, 1000.0, 1), 1.0, 0.01);
    EXPECT_GT (phaserLevel (0.10, notch, 0), 0.1);
}

} // namespace
