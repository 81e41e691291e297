#include "TarvProcessor.h"

#include "../engine/Maths.h"

namespace
{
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

std::unique_ptr<juce::RangedAudioParameter> parameterFor (const tarv::ParameterRow& row)
{
    const juce::ParameterID id { row.id, 0 };
    switch (row.kind)
    {
        case tarv::ParameterKind::toggle:
            return std::make_unique<juce::AudioParameterBool> (id, row.name, row.defaultValue >= 0.5f);
        case tarv::ParameterKind::choice:
            return std::make_unique<juce::AudioParameterChoice> (
                id, row.name, juce::StringArray (row.choices.entries, row.choices.size),
                static_cast<int> (row.defaultValue));
        case tarv::ParameterKind::number: break;
    }

    const auto& r = row.range;
    const auto range = r.skew == 1.0f ? juce::NormalisableRange<float> (r.start, r.end, r.interval, r.skew)
                                      : skewedRange (r.start, r.end, r.interval, r.skew);
    return std::make_unique<juce::AudioParameterFloat> (id, row.name, range, row.defaultValue);
}
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TarvProcessor::layout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout result;
    for (const auto& row : tarv::parameterTable)
        result.add (parameterFor (row));
    return result;
}
