#include "WaveformEnvelope.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv::render;

/** Values that jump about from frame to frame, so the range of a span
    depends on every frame in it, not only on its ends. */
float valueAt (int channel, juce::int64 frame)
{
    return static_cast<float> ((frame * 7919) % 100003) * (channel == 0 ? 1.0f : -1.0f);
}

void feed (WaveformEnvelope& envelope, juce::int64 frames, int blockSize)
{
    juce::AudioBuffer<float> block (2, blockSize);
    for (juce::int64 start = 0; start < frames; start += blockSize)
    {
        const int count = static_cast<int> (std::min<juce::int64> (blockSize, frames - start));
        for (int channel = 0; channel < 2; ++channel)
            for (int i = 0; i < count; ++i)
                block.setSample (channel, i, valueAt (channel, start + i));
        envelope.write (block, count);
    }
}

juce::Range<float> trueRange (int channel, juce::int64 first, juce::int64 last)
{
    auto range = juce::Range<float>::withStartAndLength (valueAt (channel, first), 0.0f);
    for (auto frame = first + 1; frame < last; ++frame)
        range = range.getUnionWith (valueAt (channel, frame));
    return range;
}

// Up to the cap every frame has its own bucket and ranges are exact; past
// it the buckets double in size, the memory stays put, and a range grows
// at most to the edges of the buckets it touches.
TEST (WaveformEnvelope, RangesAreExactUpToTheCapAndWholeBucketsPastIt)
{
    const auto cap = static_cast<juce::int64> (WaveformEnvelope::maxBuckets);
    struct Case
    {
        juce::int64 frames;
        juce::int64 framesPerBucket;
    };
    const Case cases[] { { cap, 1 }, { cap + 1, 2 }, { 5 * cap + 17, 8 } };
    for (const auto& c : cases)
    {
        WaveformEnvelope envelope (2);
        feed (envelope, c.frames, 333); // blocks that straddle buckets
        ASSERT_EQ (envelope.getLength(), c.frames);
        ASSERT_EQ (envelope.getFramesPerBucket(), c.framesPerBucket) << c.frames;

        for (const auto& [first, last] : { std::pair<juce::int64, juce::int64> { 0, 1 },
                                           { 5, 1234 },
                                           { c.frames / 3, c.frames / 2 + 1 },
                                           { c.frames - 10, c.frames } })
            for (int channel = 0; channel < 2; ++channel)
            {
                const auto widenedFirst = first / c.framesPerBucket * c.framesPerBucket;
                const auto widenedLast =
                    std::min (c.frames, (last + c.framesPerBucket - 1) / c.framesPerBucket * c.framesPerBucket);
                const auto got = envelope.rangeOf (channel, first, last);
                const auto inner = trueRange (channel, first, last);
                const auto outer = trueRange (channel, widenedFirst, widenedLast);
                EXPECT_TRUE (got.getStart() <= inner.getStart() && got.getEnd() >= inner.getEnd()
                             && got.getStart() >= outer.getStart() && got.getEnd() <= outer.getEnd())
                    << c.frames << " frames, [" << first << ", " << last << ") channel " << channel;
                if (c.framesPerBucket == 1)
                {
                    EXPECT_EQ (got, inner);
                }
            }
    }
}
} // namespace
