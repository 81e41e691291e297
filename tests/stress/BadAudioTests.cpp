#include "Performance.h"
#include "StressSettings.h"
#include "support/ProcessorProbe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

namespace
{
using namespace tarv::stress;
using tarv::test::ProcessorProbe;

constexpr double rate = 48000.0;

enum class Damage
{
    notANumber,
    infinity,
    denormal,
    nearFloatLimit,
    everything
};

const char* nameOf (Damage d)
{
    switch (d)
    {
        case Damage::notANumber: return "NaN";
        case Damage::infinity: return "infinities";
        case Damage::denormal: return "denormals";
        case Damage::nearFloatLimit: return "numbers near the float limit";
        case Damage::everything: return "all of them";
    }
    return "";
}

/** A faulty upstream: bursts of bad samples (1 to 2000 frames, on one or
    both channels) every 5 to 500 ms. */
class Damager
{
public:
    Damager (Damage d, unsigned randomSeed) : damage (d), random (randomSeed) {}

    /** Damages the block; `bad` marks the damaged samples. */
    void apply (juce::AudioBuffer<float>& buffer, int numSamples, std::vector<std::uint8_t>& bad)
    {
        bad.assign (static_cast<std::size_t> (2 * numSamples), 0);
        for (int i = 0; i < numSamples; ++i, --untilBurst)
        {
            if (untilBurst <= 0 && burstLeft == 0)
            {
                burstLeft = 1 + static_cast<int> (random() % 2000);
                channels = 1 + static_cast<int> (random() % 3); // 1 left, 2 right, 3 both
                untilBurst = static_cast<int> (rate * (0.005 + 0.495 * static_cast<double> (random() % 1000) / 1000.0));
            }
            if (burstLeft == 0)
                continue;
            --burstLeft;
            for (int c = 0; c < 2; ++c)
            {
                if ((channels & (1 << c)) == 0)
                    continue;
                buffer.setSample (c, i, badValue());
                bad[static_cast<std::size_t> (c * numSamples + i)] = 1;
            }
        }
    }

private:
    float badValue()
    {
        const auto kind = damage == Damage::everything ? static_cast<Damage> (random() % 4) : damage;
        const float sign = random() % 2 == 0 ? 1.0f : -1.0f;
        switch (kind)
        {
            case Damage::notANumber:
            {
                // Quiet and signalling NaNs with assorted payloads and signs.
                std::uint32_t bits = 0x7f800001u | (static_cast<std::uint32_t> (random()) & 0x807fffffu);
                float value;
                std::memcpy (&value, &bits, sizeof (value));
                return value;
            }
            case Damage::infinity: return sign * std::numeric_limits<float>::infinity();
            case Damage::denormal:
                return sign * std::numeric_limits<float>::denorm_min() * static_cast<float> (1 + random() % 8388607);
            case Damage::nearFloatLimit:
            case Damage::everything: break;
        }
        return sign * std::numeric_limits<float>::max() / static_cast<float> (1 + random() % 1000000);
    }

    Damage damage;
    std::mt19937 random;
    int untilBurst = 2400, burstLeft = 0, channels = 3;
};

/** A prepared processor with its performer. */
struct Player
{
    explicit Player (unsigned randomSeed) : processor (std::make_unique<TarvProcessor>())
    {
        processor->setRateAndBufferSizeDetails (rate, 2048);
        processor->prepareToPlay (rate, 2048);
        performer = std::make_unique<RandomPerformer> (*processor, randomSeed, rate);
    }

    std::unique_ptr<TarvProcessor> processor;
    std::unique_ptr<RandomPerformer> performer;
    juce::AudioBuffer<float> buffer { 2, 2048 };
    juce::MidiBuffer midi;
};

class BadAudio : public testing::TestWithParam<Damage>
{
};

TEST_P (BadAudio, PlaysExactlyLikeSilenceInItsPlace)
{
    // Two instances, played identically: one gets the damaged input, the
    // other the same input with silence where the damage is. A bad sample
    // counts as 0 (a denormal is one already, with flush-to-zero and
    // denormals-are-zero in force), so the outputs agree sample for sample
    // (a denormal's sign can survive as the sign of a zero), stay finite,
    // and every capture, loop and effect tail recovers at once.
    const unsigned randomSeed = soakSeed() + static_cast<unsigned> (GetParam());
    Player damaged (randomSeed), clean (randomSeed);
    MusicSource music (randomSeed + 1, rate);
    Damager damager (GetParam(), randomSeed + 2);
    std::vector<std::uint8_t> bad;
    std::int64_t damagedSamples = 0;

    const auto target = static_cast<std::int64_t> (badAudioMinutes() * 60.0 * rate);
    while (clean.performer->figures.frames < target)
    {
        const int n = damaged.performer->beforeBlock();
        ASSERT_EQ (clean.performer->beforeBlock(), n);
        for (auto* player : { &damaged, &clean })
            player->buffer.setSize (2, n, false, false, true);
        music.fill (clean.buffer, n, clean.performer->hostTempo());
        for (int c = 0; c < 2; ++c)
            damaged.buffer.copyFrom (c, 0, clean.buffer, c, 0, n);
        damager.apply (damaged.buffer, n, bad);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < n; ++i)
                if (bad[static_cast<std::size_t> (c * n + i)] != 0)
                {
                    clean.buffer.setSample (c, i, 0.0f);
                    ++damagedSamples;
                }

        for (auto* player : { &damaged, &clean })
        {
            player->processor->processBlock (player->buffer, player->midi);
            player->performer->afterBlock (n);
        }

        const auto problem = checkInvariants (*damaged.processor, damaged.buffer, n);
        ASSERT_EQ (problem, "") << "at " << damaged.performer->figures.minutes (rate) << " min";
        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < n; ++i)
                ASSERT_EQ (damaged.buffer.getSample (c, i), clean.buffer.getSample (c, i))
                    << "frame " << i << ", channel " << c << " at " << damaged.performer->figures.minutes (rate)
                    << " min";
            damaged.performer->figures.peak =
                std::max (damaged.performer->figures.peak, damaged.buffer.getMagnitude (c, 0, n));
        }
    }

    EXPECT_GT (damagedSamples, 0);
    EXPECT_GT (damaged.performer->figures.captures, 0);
    std::printf ("[ figures  ] %s: %lld damaged samples in %s\n", nameOf (GetParam()),
                 static_cast<long long> (damagedSamples), damaged.performer->figures.summary (rate).c_str());
}

std::string testNameOf (const testing::TestParamInfo<Damage>& info)
{
    const char* names[] { "NaN", "Infinity", "Denormal", "NearFloatLimit", "Everything" };
    return names[static_cast<int> (info.param)];
}

INSTANTIATE_TEST_SUITE_P (Input, BadAudio,
                          testing::Values (Damage::notANumber, Damage::infinity, Damage::denormal,
                                           Damage::nearFloatLimit, Damage::everything),
                          testNameOf);

TEST (BadAudio, FullScaleSquaresThenTheDryPathAndANewLoopComeBack)
{
    // A minute of full-scale square waves (30 Hz to 8 kHz, changing every
    // 50 ms to 2 s) with the resonant filter, drive, delay and room up and
    // the output at +6 dB, through captures and releases. Then clean audio:
    // once released the output is the dry signal again, and a new capture
    // plays the new audio.
    const auto processor = std::make_unique<TarvProcessor>();
    processor->setRateAndBufferSizeDetails (rate, 512);
    processor->prepareToPlay (rate, 512);
    const auto set = [&] (const char* id, float value)
    {
        auto* p = processor->parameterState().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    for (const auto& [id, value] : { std::pair { "output", 6.0f },
                                     { "resonance", 1.0f },
                                     { "drive", 0.7f },
                                     { "delay", 1.0f },
                                     { "room", 1.0f },
                                     { "roomTime", 6.0f },
                                     { "roomTone", 1.0f },
                                     { "phaser", 1.0f } })
        set (id, value);

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    std::mt19937 random (5);
    double frequency = 200.0, phase = 0.0;
    std::int64_t nextChange = 0, frame = 0;
    bool capture = false;
    float peak = 0.0f;

    const auto minuteOfSquares = static_cast<std::int64_t> (badAudioMinutes() * 60.0 * rate);
    for (; frame < minuteOfSquares; frame += 512)
    {
        if (frame >= nextChange)
        {
            frequency = 30.0 * std::pow (8000.0 / 30.0, static_cast<double> (random() % 1000) / 1000.0);
            set ("cutoff", static_cast<float> (frequency * (1 + random() % 4)));
            set ("filterMode", static_cast<float> (random() % 3));
            capture = ! capture;
            set ("capture", capture ? 1.0f : 0.0f);
            nextChange =
                frame
                + static_cast<std::int64_t> (rate * (0.05 + 1.95 * static_cast<double> (random() % 1000) / 1000.0));
        }
        for (int i = 0; i < 512; ++i)
        {
            phase += frequency / rate;
            phase -= std::floor (phase);
            const float square = phase < 0.5 ? 1.0f : -1.0f;
            buffer.setSample (0, i, square);
            buffer.setSample (1, i, -square);
        }
        processor->processBlock (buffer, midi);
        const auto problem = checkInvariants (*processor, buffer, 512);
        ASSERT_EQ (problem, "") << "at frame " << frame;
        peak = std::max ({ peak, buffer.getMagnitude (0, 0, 512), buffer.getMagnitude (1, 0, 512) });
    }

    // Released, then 20 ms for the gate and the gain to settle: the dry path
    // at +6 dB (a gain of 10^(6/20)), up to the float rounding of the
    // smoothed gain.
    set ("capture", 0.0f);
    const float gain = std::pow (10.0f, 6.0f * 0.05f);
    const auto sine = [&] (int c, int i)
    { return 0.5f * static_cast<float> (std::sin (0.05 * static_cast<double> (frame + i) + c)); };
    for (int block = 0; block < 6; ++block, frame += 512)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, sine (c, i));
        processor->processBlock (buffer, midi);
        if (block < 2)
            continue; // 1024 frames (21 ms) to settle
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_NEAR (buffer.getSample (c, i), gain * sine (c, i), 1.0e-5f) << "block " << block;
    }
    EXPECT_FALSE (ProcessorProbe::engine (*processor).state().looping);

    // A new loop of the sine is heard: the wet signal carries its level.
    set ("capture", 1.0f);
    double energy = 0.0;
    for (int block = 0; block < 40; ++block, frame += 512)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, sine (c, i));
        processor->processBlock (buffer, midi);
        ASSERT_EQ (checkInvariants (*processor, buffer, 512), "");
        energy += buffer.getRMSLevel (0, 0, 512);
    }
    EXPECT_TRUE (ProcessorProbe::engine (*processor).state().looping);
    EXPECT_GT (energy / 40.0, 0.1) << "the new loop is audible";
    std::printf ("[ figures  ] %.2f min of full-scale squares, peak %.2f\n",
                 static_cast<double> (minuteOfSquares) / rate / 60.0, static_cast<double> (peak));
}
} // namespace
