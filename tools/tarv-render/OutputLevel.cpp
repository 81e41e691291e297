/*
 * Two sinks for the output side of a render: one scales blocks and hands them to the next sink,
 * the other measures peak and overs without passing anything on.
 */
#include "OutputLevel.h"

#include <cmath>

namespace tarv::render
{

// The scratch buffer is sized once here, so blocks given to write() must not exceed these counts.
GainSink::GainSink (AudioSink& target, double gainDb, int numChannels, int maxBlockSize)
    : next (target),
      gain (juce::Decibels::decibelsToGain (static_cast<float> (gainDb), -1000.0f)),
      scaled (numChannels, maxBlockSize)
{
}

void GainSink::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    if (gain == 1.0f)
    {
        next.write (block, numSamples);
        return;
    }
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const float* in = block.getReadPointer (channel);
        float* out = scaled.getWritePointer (channel);
        for (int i = 0; i < numSamples; ++i)
            out[i] = in[i] * gain;
    }
    next.write (scaled, numSamples);
}

void LevelMeter::write (const juce::AudioBuffer<float>& block, int numSamples)
{
    for (int channel = 0; channel < block.getNumChannels(); ++channel)
    {
        const float* samples = block.getReadPointer (channel);
        for (int i = 0; i < numSamples; ++i)
        {
            const float magnitude = std::abs (samples[i]);
            peak = std::max (peak, magnitude);
            // Exactly 1.0 is full scale and not counted; a frame beyond it in two channels counts
            // twice.
            overs += magnitude > 1.0f ? 1 : 0;
        }
    }
}

juce::String decibelsText (float magnitude)
{
    // Negated so that NaN, which fails the comparison, also ends here and not in the logarithm.
    if (! (magnitude > 0.0f))
        return "-inf";
    const double decibels = 20.0 * std::log10 (static_cast<double> (magnitude));
    return (decibels > 0.0 ? "+" : "") + juce::String (decibels, 1);
}

} // namespace tarv::render
