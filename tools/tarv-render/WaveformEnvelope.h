#pragma once

#include "AudioStreams.h"

#include <vector>

namespace tarv::render
{

/** The minimum and maximum of audio of any length, kept in bounded memory
    for a plot: the frames go into buckets of a power-of-two size, and
    whenever the buckets would outgrow their cap, neighbours merge in pairs
    and the size doubles. A range of frames is then answered from the
    buckets it touches, exactly while the audio is shorter than the cap. */
class WaveformEnvelope : public AudioSink
{
public:
    explicit WaveformEnvelope (int numChannels);

    void write (const juce::AudioBuffer<float>& block, int numSamples) override;

    int getNumChannels() const { return static_cast<int> (buckets.size()); }
    juce::int64 getLength() const { return length; }
    juce::int64 getFramesPerBucket() const { return framesPerBucket; }

    /** The lowest and highest sample of channel in frames [first, last),
        widened to whole buckets; first must be below getLength(). */
    juce::Range<float> rangeOf (int channel, juce::int64 first, juce::int64 last) const;

    /** Buckets per channel at most: 16 per column of the widest plot. */
    static constexpr size_t maxBuckets = 1 << 15;

private:
    void halveBuckets();

    std::vector<std::vector<juce::Range<float>>> buckets; // per channel
    juce::int64 framesPerBucket = 1;
    juce::int64 length = 0;
};

} // namespace tarv::render
