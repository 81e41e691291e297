#include "TarvBundle.h"

#include <pluginterfaces/vst/vstspeaker.h>

#include <cmath>
#include <optional>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr int numBlocks = 8; // about 85 ms, several blocks past the first

/** A sine at -6 dBFS, a different frequency per channel so that a swap
    would show. */
vst3host::Channels sineBlock (int numChannels, int blockIndex)
{
    vst3host::Channels block (static_cast<size_t> (numChannels), std::vector<float> (blockSize));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const double frequency = 440.0 * (channel + 1);

        for (int i = 0; i < blockSize; ++i)
        {
            const double t = static_cast<double> (blockIndex * blockSize + i) / sampleRate;
            block[static_cast<size_t> (channel)][static_cast<size_t> (i)] =
                static_cast<float> (0.5 * std::sin (2.0 * M_PI * frequency * t));
        }
    }

    return block;
}

struct PassThroughCase
{
    const char* name;
    SpeakerArrangement arrangement;
    std::optional<double> hostTempo; // a playing transport at this tempo, or no process context
};
} // namespace

TEST (TarvProcessing, PassesAudioThroughWhileNoLoopPlays)
{
    // With the defaults no loop plays, so the output is the dry input times
    // an output gain of 0 dB: exactly the input.
    const PassThroughCase cases[] = {
        { "stereo, no transport", SpeakerArr::kStereo, std::nullopt },
        { "stereo, host at 140 BPM", SpeakerArr::kStereo, 140.0 },
        { "mono, host at 90 BPM", SpeakerArr::kMono, 90.0 },
    };

    vst3host::Vst3TestHost host (tarvBundlePath());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto instance = host.createInstance();
        const auto numChannels = SpeakerArr::getChannelCount (c.arrangement);

        ASSERT_EQ (instance->setBusArrangements (c.arrangement, c.arrangement), kResultTrue);
        ASSERT_EQ (instance->setupProcessing (sampleRate, blockSize), kResultTrue);
        ASSERT_EQ (instance->activate(), kResultTrue);

        for (int b = 0; b < numBlocks; ++b)
        {
            const auto input = sineBlock (numChannels, b);
            vst3host::Channels output;

            std::optional<ProcessContext> context;

            if (c.hostTempo)
                context = vst3host::makePlayingContext (sampleRate, *c.hostTempo, static_cast<int64> (b) * blockSize);

            ASSERT_EQ (instance->process (input, output, { context ? &*context : nullptr, nullptr }), kResultTrue);
            ASSERT_EQ (output.size(), input.size());

            for (size_t channel = 0; channel < input.size(); ++channel)
                ASSERT_EQ (output[channel], input[channel]) << "block " << b << ", channel " << channel;
        }
    }
}

TEST_F (TarvBundle, ProcessesAgainAfterReactivation)
{
    // Hosts deactivate and reactivate on transport or device changes, possibly
    // at another sample rate.
    const auto instance = host.createInstance();

    for (const double rate : { 44100.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        ASSERT_EQ (instance->setupProcessing (rate, blockSize), kResultTrue);
        ASSERT_EQ (instance->activate(), kResultTrue);

        const auto input = sineBlock (2, 0);
        vst3host::Channels output;
        ASSERT_EQ (instance->process (input, output), kResultTrue);
        EXPECT_EQ (output, input);

        instance->deactivate();
    }
}
