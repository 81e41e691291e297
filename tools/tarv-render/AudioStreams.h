#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <vector>

namespace tarv::render
{

/** Audio that a render pulls block by block, from its start to its end, so
    that no more than a block of it has to be in memory. */
class AudioSource
{
public:
    virtual ~AudioSource() = default;

    virtual int getNumChannels() const = 0;
    virtual double getSampleRate() const = 0;

    /** The length to show progress against, when it is known in advance. */
    virtual std::optional<juce::int64> getExpectedLength() const = 0;

    /** Reads the next numSamples frames into the start of block (which has
        room for them). Returns how many it read: numSamples, or fewer only
        where the audio ends; 0 once it has ended. */
    virtual int read (juce::AudioBuffer<float>& block, int numSamples) = 0;
};

/** Where a render's blocks go, in order. */
class AudioSink
{
public:
    virtual ~AudioSink() = default;

    /** Takes the first numSamples frames of block. */
    virtual void write (const juce::AudioBuffer<float>& block, int numSamples) = 0;
};

/** A source over audio already in memory (the demo, tests). */
class BufferSource : public AudioSource
{
public:
    BufferSource (const juce::AudioBuffer<float>& audioToRead, double rate) : audio (audioToRead), sampleRate (rate) {}

    int getNumChannels() const override { return audio.getNumChannels(); }
    double getSampleRate() const override { return sampleRate; }
    std::optional<juce::int64> getExpectedLength() const override { return audio.getNumSamples(); }

    int read (juce::AudioBuffer<float>& block, int numSamples) override
    {
        const int count = std::min (numSamples, audio.getNumSamples() - position);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            block.copyFrom (channel, 0, audio, channel, position, count);
        position += count;
        return count;
    }

private:
    const juce::AudioBuffer<float>& audio;
    double sampleRate;
    int position = 0;
};

/** Collects everything written into one buffer (tests, short renders). */
class BufferSink : public AudioSink
{
public:
    explicit BufferSink (int numChannels) : channels (static_cast<size_t> (numChannels)) {}

    void write (const juce::AudioBuffer<float>& block, int numSamples) override
    {
        for (size_t channel = 0; channel < channels.size(); ++channel)
        {
            const float* samples = block.getReadPointer (static_cast<int> (channel));
            channels[channel].insert (channels[channel].end(), samples, samples + numSamples);
        }
    }

    juce::AudioBuffer<float> toBuffer() const
    {
        const int length = channels.empty() ? 0 : static_cast<int> (channels.front().size());
        juce::AudioBuffer<float> audio (static_cast<int> (channels.size()), length);
        for (size_t channel = 0; channel < channels.size(); ++channel)
            audio.copyFrom (static_cast<int> (channel), 0, channels[channel].data(), length);
        return audio;
    }

private:
    std::vector<std::vector<float>> channels;
};

/** Passes every block on to several sinks (the output file and the plot). */
class SplitSink : public AudioSink
{
public:
    explicit SplitSink (std::vector<AudioSink*> targets) : sinks (std::move (targets)) {}

    void write (const juce::AudioBuffer<float>& block, int numSamples) override
    {
        for (auto* sink : sinks)
            sink->write (block, numSamples);
    }

private:
    std::vector<AudioSink*> sinks;
};

/** A source that shows every block it reads to a sink as well, so the plot
    can see the input before the processor overwrites it. */
class ObservedSource : public AudioSource
{
public:
    ObservedSource (AudioSource& inner, AudioSink& watcher) : source (inner), observer (watcher) {}

    int getNumChannels() const override { return source.getNumChannels(); }
    double getSampleRate() const override { return source.getSampleRate(); }
    std::optional<juce::int64> getExpectedLength() const override { return source.getExpectedLength(); }

    int read (juce::AudioBuffer<float>& block, int numSamples) override
    {
        const int count = source.read (block, numSamples);
        if (count > 0)
            observer.write (block, count);
        return count;
    }

private:
    AudioSource& source;
    AudioSink& observer;
};

} // namespace tarv::render
