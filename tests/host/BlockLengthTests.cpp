// Hosts that break the block-length rule: more frames in one process() call
// than setupProcessing prepared for, or a negative count. The first must
// sound exactly as if the host had sent blocks of the prepared length; the
// second carries no audio and must touch nothing.
//
// Each case runs in a child process, so that an overflow that crashes shows
// as a failed case rather than ending the suite.

#include "TarvBundle.h"
#include "Vst3ParameterId.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

using namespace Steinberg;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int preparedLength = 64;
constexpr double hostTempo = 120.0;

/** Noise-like audio that differs per channel and per frame. */
vst3host::Channels testSignal (int numFrames)
{
    vst3host::Channels audio (2, std::vector<float> (static_cast<size_t> (numFrames)));
    for (size_t channel = 0; channel < audio.size(); ++channel)
        for (int i = 0; i < numFrames; ++i)
            audio[channel][static_cast<size_t> (i)] =
                static_cast<float> (0.5 * std::sin (0.37 * i * (channel + 1.0) + 0.11 * i * i));
    return audio;
}

vst3host::Channels slice (const vst3host::Channels& audio, int start, int length)
{
    vst3host::Channels part;
    for (const auto& channel : audio)
        part.emplace_back (channel.begin() + start, channel.begin() + start + length);
    return part;
}

class BlockLength : public TarvBundle
{
protected:
    void SetUp() override { GTEST_FLAG_SET (death_test_style, "threadsafe"); }

    std::unique_ptr<vst3host::Vst3Instance> preparedInstance()
    {
        auto instance = host.createInstance();
        EXPECT_EQ (instance->setupProcessing (sampleRate, preparedLength), kResultTrue);
        EXPECT_EQ (instance->activate(), kResultTrue);
        return instance;
    }

    /** A loop is captured from the first frame on, so that the output
        depends on every frame that came before. */
    static void startCapture (vst3host::ParameterChanges& changes)
    {
        changes.add (vst3IdOf ("capture"), 1.0);
        changes.add (vst3IdOf ("mix"), 0.5);
    }

    /** What a host that keeps the rule gets for this audio: blocks of the
        prepared length at most, the transport moving on with them. */
    vst3host::Channels processedInPreparedBlocks (const vst3host::Channels& input)
    {
        auto instance = preparedInstance();
        const auto total = static_cast<int> (input.front().size());
        vst3host::Channels result (input.size());

        for (int start = 0; start < total; start += preparedLength)
        {
            const auto length = std::min (preparedLength, total - start);
            vst3host::ParameterChanges changes;
            if (start == 0)
                startCapture (changes);
            const auto context = vst3host::makePlayingContext (sampleRate, hostTempo, start);
            vst3host::Channels output;
            EXPECT_EQ (instance->process (slice (input, start, length), output, { &context, &changes }), kResultTrue);
            for (size_t channel = 0; channel < output.size(); ++channel)
                result[channel].insert (result[channel].end(), output[channel].begin(), output[channel].end());
        }
        return result;
    }

    /** Exits 0 when one call of this many frames sounds as the prepared blocks do. */
    [[noreturn]] void processInOneCallAndExit (int numFrames)
    {
        const auto input = testSignal (numFrames);
        const auto expected = processedInPreparedBlocks (input);

        auto instance = preparedInstance();
        vst3host::ParameterChanges changes;
        startCapture (changes);
        const auto context = vst3host::makePlayingContext (sampleRate, hostTempo, 0);
        vst3host::Channels output;
        if (instance->process (input, output, { &context, &changes }) != kResultTrue)
            std::_Exit (2);
        std::_Exit (output == expected ? 0 : 1);
    }

    /** Exits 0 when calls with a negative count touch no buffer and the
        next block sounds as it would have without them. */
    [[noreturn]] void processNegativeCountsAndExit()
    {
        auto instance = preparedInstance();

        constexpr float untouched = 0.25f;
        std::vector<std::vector<float>> buffers (4, std::vector<float> (preparedLength, untouched));
        std::vector<Vst::Sample32*> pointers;
        for (auto& b : buffers)
            pointers.push_back (b.data());

        Vst::AudioBusBuffers buses[2] {};
        for (int i = 0; i < 2; ++i)
        {
            buses[i].numChannels = 2;
            buses[i].channelBuffers32 = pointers.data() + 2 * i;
        }

        Vst::ProcessData data {};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &buses[0];
        data.outputs = &buses[1];

        for (const int count : { -1, -preparedLength, -2147483647 - 1 })
        {
            data.numSamples = count;
            instance->processor().process (data);
        }

        for (const auto& b : buffers)
            for (const auto sample : b)
                if (sample != untouched)
                    std::_Exit (1);

        // The next block of a well-behaved host is processed as usual: with
        // the defaults, the input passes through unchanged.
        const auto input = testSignal (preparedLength);
        vst3host::Channels output;
        std::_Exit (instance->process (input, output) == kResultTrue && output == input ? 0 : 3);
    }
};
} // namespace

TEST_F (BlockLength, AnOversizedBlockSoundsAsThePreparedBlocksWould)
{
    const int cases[] {
        preparedLength + 1,        // one frame over
        preparedLength * 8,        // whole pieces
        preparedLength * 8 + 13,   // and a short last one
        preparedLength * 1024 + 1, // far beyond the prepared buffers
    };

    for (const auto numFrames : cases)
    {
        SCOPED_TRACE (numFrames);
        EXPECT_EXIT (processInOneCallAndExit (numFrames), testing::ExitedWithCode (0), "");
    }
}

TEST_F (BlockLength, ANegativeCountTouchesNoBuffer)
{
    EXPECT_EXIT (processNegativeCountsAndExit(), testing::ExitedWithCode (0), "");
}
