#pragma once

#include "engine/Tempo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

namespace tarv::render
{

/** The tempo the host reports until a score says otherwise: the plug-in's
    own default, so that a render keeps its tempo whether "host" is on or off. */
inline constexpr double defaultHostBpm = defaultBpm;

/** The transport of an offline host: always playing, 4/4, at the sample
    position of the current block, with a tempo or (like some hosts) none. */
class HostPlayHead : public juce::AudioPlayHead
{
public:
    void setTempo (std::optional<double> newBpm) { bpm = newBpm; }
    std::optional<double> getTempo() const { return bpm; }

    /** Moves to the next block; the musical position advances at the tempo
        that the block played at. */
    void advance (int numSamples, double sampleRate)
    {
        if (bpm.has_value())
            quarterNotes += numSamples / sampleRate * *bpm / 60.0;
        samples += numSamples;
        seconds = static_cast<double> (samples) / sampleRate;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (samples);
        info.setTimeInSeconds (seconds);
        info.setTimeSignature (TimeSignature { 4, 4 });
        if (bpm.has_value())
        {
            info.setBpm (*bpm);
            info.setPpqPosition (quarterNotes);
        }
        return info;
    }

private:
    std::optional<double> bpm = defaultHostBpm;
    juce::int64 samples = 0;
    double seconds = 0.0;
    double quarterNotes = 0.0;
};

} // namespace tarv::render
