#pragma once

#include "AudioStreams.h"

#include <memory>

namespace tarv::render
{

/** The gain, in decibels, that --gain takes: from -60 to +24 dB. */
inline constexpr double lowestGainDb = -60.0;
inline constexpr double highestGainDb = 24.0;

/** Scales every block by a gain before passing it on, after the plug-in
    and before the file. At 0 dB the block passes untouched, bit for bit. */
class GainSink : public AudioSink
{
public:
    GainSink (AudioSink& target, double gainDb, int numChannels, int maxBlockSize);
    void write (const juce::AudioBuffer<float>& block, int numSamples) override;

private:
    AudioSink& next;
    float gain;
    juce::AudioBuffer<float> scaled;
};

/** The highest magnitude written and how many samples lay beyond full
    scale (above 0 dBFS), over every channel. */
class LevelMeter : public AudioSink
{
public:
    void write (const juce::AudioBuffer<float>& block, int numSamples) override;

    float getPeak() const { return peak; }
    juce::int64 getOvers() const { return overs; }

private:
    float peak = 0.0f;
    juce::int64 overs = 0;
};

/** A level in dBFS with one decimal and its sign ("-3.2", "+1.1"), or "-inf" for silence. */
juce::String decibelsText (float magnitude);

} // namespace tarv::render
