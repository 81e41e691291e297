#include "TarvProcessor.h"

#include "../engine/Maths.h"
#include "../engine/Tempo.h"

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

juce::ParameterID idFor (tarv::Param p) { return { tarv::idOf (p), 0 }; }

/** The framework's skewed range, start + (end - start) p^(1/skew), with the
    engine's maths instead of the C library's: automation of a skewed
    parameter then gives the same plain values on every platform. The same
    formulas, start, end, interval and skew as the framework's own, so hosts
    see the same parameter. */
juce::NormalisableRange<float> skewedRange (float start, float end, float interval, float skew)
{
    juce::NormalisableRange<float> range (
        start, end,
        [skew] (float rangeStart, float rangeEnd, float proportion)
        {
            if (proportion > 0.0f)
                proportion = tarv::maths::exp (tarv::maths::log (proportion) / skew);
            return rangeStart + (rangeEnd - rangeStart) * proportion;
        },
        [skew] (float rangeStart, float rangeEnd, float value)
        {
            const float linear = (value - rangeStart) / (rangeEnd - rangeStart);
            const float proportion = linear < 0.0f ? 0.0f : (1.0f < linear ? 1.0f : linear);
            return tarv::maths::pow (proportion, skew);
        });
    // Snapping to the interval stays the framework's (exact arithmetic), and
    // the interval also sets the decimals of the displayed value.
    range.interval = interval;
    range.skew = skew;
    return range;
}

std::unique_ptr<juce::AudioParameterFloat> floatParam (tarv::Param p, const char* name, float start, float end,
                                                       float interval, float skew, float defaultValue)
{
    const auto range = skew == 1.0f ? juce::NormalisableRange<float> (start, end, interval, skew)
                                    : skewedRange (start, end, interval, skew);
    return std::make_unique<juce::AudioParameterFloat> (idFor (p), name, range, defaultValue);
}

std::unique_ptr<juce::AudioParameterFloat> linearParam (tarv::Param p, const char* name, float start, float end,
                                                        float defaultValue)
{
    return floatParam (p, name, start, end, 0.01f, 1.0f, defaultValue);
}

std::unique_ptr<juce::AudioParameterBool> boolParam (tarv::Param p, const char* name, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool> (idFor (p), name, defaultValue);
}

std::unique_ptr<juce::AudioParameterChoice> choiceParam (tarv::Param p, const char* name,
                                                         const juce::StringArray& choices, int defaultIndex)
{
    return std::make_unique<juce::AudioParameterChoice> (idFor (p), name, choices, defaultIndex);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TarvProcessor::layout()
{
    using tarv::Param;

    // Index i of this list stands for 4 / 2^i beats.
    const juce::StringArray noteLengths { "1 bar", "1/2", "1/4", "1/8", "1/16", "1/32", "1/64", "1/128" };

    Layout result;
    result.add (boolParam (Param::capture, "Capture loop", false),
                choiceParam (Param::initialLength, "Initial loop", noteLengths, 2),
                choiceParam (Param::minimumLength, "Minimum loop", noteLengths, 6),
                floatParam (Param::sweep, "Contract over beats", 0.25f, 32.0f, 0.25f, 0.5f, 8.0f),
                linearParam (Param::mix, "Wet mix", 0.0f, 1.0f, 1.0f),
                linearParam (Param::crush, "Bit crush", 0.0f, 1.0f, 0.0f),
                linearParam (Param::output, "Output dB", -24.0f, 6.0f, 0.0f),
                boolParam (Param::followHostTempo, "Follow host tempo", true),
                linearParam (Param::tempo, "Manual BPM", static_cast<float> (tarv::minimumBpm),
                             static_cast<float> (tarv::maximumBpm), 120.0f),
                floatParam (Param::cutoff, "Filter cutoff Hz", 20.0f, 20000.0f, 1.0f, 0.3f, 20000.0f),
                linearParam (Param::drive, "Drive", 0.0f, 1.0f, 0.0f),
                linearParam (Param::chorus, "Chorus", 0.0f, 1.0f, 0.0f),
                linearParam (Param::phaser, "Phaser", 0.0f, 1.0f, 0.0f),
                linearParam (Param::delay, "Ping pong delay", 0.0f, 1.0f, 0.0f),
                linearParam (Param::roomMix, "Room reverb", 0.0f, 1.0f, 0.0f),
                boolParam (Param::manualMode, "Manual loop control", true),
                linearParam (Param::tighten, "Loop tighten %", 0.0f, 100.0f, 0.0f),
                linearParam (Param::decay, "Repeat decay %", 0.0f, 100.0f, 100.0f),
                choiceParam (Param::filterMode, "Filter mode", { "Low-pass", "High-pass", "Band-pass" }, 0),
                linearParam (Param::resonance, "Filter resonance", 0.0f, 1.0f, 0.0f),
                floatParam (Param::roomTime, "Room time seconds", 0.3f, 6.0f, 0.01f, 0.5f, 1.8f),
                linearParam (Param::roomTone, "Room brightness", 0.0f, 1.0f, 0.5f));
    return result;
}
