/*
 * Condenses a stream of audio into minimum and maximum pairs that a plot can query. Each write
 * fills the current bucket and opens new ones, and the channels always hold the same number of
 * buckets. The object needs at least one channel, since write looks at the first one to judge how
 * full all are.
 */
#include "WaveformEnvelope.h"

namespace tarv::render
{

WaveformEnvelope::WaveformEnvelope (int numChannels) : buckets (static_cast<size_t> (numChannels)) {}

void WaveformEnvelope::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    int done = 0;
    while (done < numSamples)
    {
        const auto intoBucket = length % framesPerBucket;
        // Checked only where a new bucket is due. With one frame per bucket this first happens at
        // frame 32768: the buckets shrink to 16384 of two frames each, and the new frame opens the
        // next one.
        if (intoBucket == 0 && buckets.front().size() == maxBuckets)
            halveBuckets();

        const auto intoNow = length % framesPerBucket;
        const int count = static_cast<int> (std::min<juce::int64> (numSamples - done, framesPerBucket - intoNow));
        for (size_t channel = 0; channel < buckets.size(); ++channel)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (
                block.getReadPointer (static_cast<int> (channel), done), count);
            auto& lane = buckets[channel];
            if (intoNow == 0)
                lane.push_back (range);
            else
                lane.back() = lane.back().getUnionWith (range);
        }
        done += count;
        length += count;
    }
}

void WaveformEnvelope::halveBuckets()
{
    for (auto& lane : buckets)
    {
        // Merging in place works because entry i is written after entries 2i and 2i + 1 are read,
        // and later steps read only further on. The size is even, as this runs only at the cap.
        for (size_t i = 0; i < lane.size() / 2; ++i)
            lane[i] = lane[2 * i].getUnionWith (lane[2 * i + 1]);
        lane.resize (lane.size() / 2);
    }
    framesPerBucket *= 2;
}

juce::Range<float> WaveformEnvelope::rangeOf (int channel, juce::int64 first, juce::int64 last) const
{
    jassert (first >= 0 && first < length && last > first);
    const auto& lane = buckets[static_cast<size_t> (channel)];
    const auto begin = static_cast<size_t> (first / framesPerBucket);
    // The end is rounded up to include a partly covered bucket: with 4 frames per bucket, frames 5
    // to 9 read buckets 1 and 2.
    const auto end =
        std::min (lane.size(), static_cast<size_t> ((std::min (last, length) + framesPerBucket - 1) / framesPerBucket));
    auto range = lane[begin];
    for (size_t i = begin + 1; i < end; ++i)
        range = range.getUnionWith (lane[i]);
    return range;
}

} // namespace tarv::render
