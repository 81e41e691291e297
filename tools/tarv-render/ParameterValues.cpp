/*
 * Translates between the text of a score and the plain values of parameters, and words the lists
 * shown in help and error messages. plainValueFromText picks one of three parsers by the
 * parameter's dynamic type, and each of them throws a RenderError that names what it accepts.
 * plainValueToText goes the other way and also supplies the defaults in describeParameters. The
 * lists draw on scoreParameters, so they agree on which parameters exist and in what order.
 */
#include "ParameterValues.h"

#include "HostPlayHead.h"
#include "NearMiss.h"
#include "RenderError.h"
#include "Score.h"
#include "processor/ParameterIds.h"

#include <cmath>

namespace tarv::render
{

namespace
{
juce::String number (double value)
{
    // Shortest form that reads back: 0.3 rather than 0.300000.
    auto text = juce::String (value, 6);
    // The two trims must stay separate: "100.000000" loses its zeros up to the point, then the
    // point, and gives "100". One trim of both characters would go on to "1".
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    return text;
}

juce::String quotedChoices (const juce::AudioParameterChoice& choice)
{
    juce::StringArray quoted;
    for (const auto& item : choice.choices)
        quoted.add ("\"" + item + "\"");
    return quoted.joinIntoString (", ");
}

float choiceValue (const juce::AudioParameterChoice& choice, const juce::String& text)
{
    // Text is tried before the index, ignoring case, so a choice whose own text is a number wins
    // over the position of that number.
    const int byText = choice.choices.indexOf (text, true);
    if (byText >= 0)
        return static_cast<float> (byText);

    double index = 0.0;
    // Only a whole index inside the list passes: with four choices 3 is taken, while 2.5, -1 and 4
    // fall through to the error.
    if (parseNumber (text, index) && index == std::floor (index) && index >= 0.0 && index < choice.choices.size())
        return static_cast<float> (index);

    throw RenderError ("\"" + text + "\" is not a choice of \"" + choice.paramID + "\""
                       + didYouMean (text, choice.choices) + "; use one of " + quotedChoices (choice)
                       + " or an index 0 to " + juce::String (choice.choices.size() - 1));
}

float switchValue (const juce::AudioParameterBool& parameter, const juce::String& text)
{
    // These are compared as text, not parsed as numbers, so "1.0" is refused.
    if (text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true") || text == "1")
        return 1.0f;
    if (text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false") || text == "0")
        return 0.0f;
    throw RenderError ("\"" + text + "\" is not a value of \"" + parameter.paramID + "\""
                       + didYouMean (text, { "on", "off", "true", "false" }) + "; use on, off, 1 or 0");
}

float rangedValue (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    const auto& range = parameter.getNormalisableRange();
    double value = 0.0;
    if (! parseNumber (text, value))
        throw RenderError ("\"" + text + "\" is not a number (\"" + parameter.paramID + "\" takes "
                           + number (range.start) + " to " + number (range.end) + ")");
    // Both ends of the range are accepted. A value between two steps is passed on as written,
    // without snapping to the interval.
    if (value < range.start || value > range.end)
        throw RenderError ("value " + text + " for \"" + parameter.paramID + "\" is outside its range "
                           + number (range.start) + " to " + number (range.end));
    return static_cast<float> (value);
}
} // namespace

float plainValueFromText (const juce::RangedAudioParameter& parameter, const juce::String& text)
{
    // Choice and switch parameters are ranged parameters too, so they have to be recognised before
    // the numeric fallback.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choiceValue (*choice, text);
    if (auto* toggle = dynamic_cast<const juce::AudioParameterBool*> (&parameter))
        return switchValue (*toggle, text);
    return rangedValue (parameter, text);
}

juce::String plainValueToText (const juce::RangedAudioParameter& parameter, float plainValue)
{
    // The plain value of a choice is its index held as a float, hence the rounding before the
    // lookup.
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        return choice->choices[juce::roundToInt (plainValue)];
    if (dynamic_cast<const juce::AudioParameterBool*> (&parameter) != nullptr)
        return plainValue >= 0.5f ? "on" : "off";
    return number (plainValue);
}

juce::Array<juce::RangedAudioParameter*> scoreParameters (juce::AudioProcessorValueTreeState& parameters)
{
    juce::Array<juce::RangedAudioParameter*> result;
    // An ID that the processor does not have is skipped, so the result holds no null pointers. The
    // pointers are borrowed from the processor, which must outlive the array.
    for (const char* id : parameterIds)
        if (auto* parameter = parameters.getParameter (id))
            result.add (parameter);
    return result;
}

juce::String parameterIdList (juce::AudioProcessorValueTreeState& parameters)
{
    juce::StringArray ids;
    for (auto* parameter : scoreParameters (parameters))
        ids.add (parameter->paramID);
    return ids.joinIntoString (", ");
}

juce::String describeParameters (juce::AudioProcessorValueTreeState& parameters)
{
    juce::String text;
    for (auto* parameter : scoreParameters (parameters))
    {
        const auto& range = parameter->getNormalisableRange();
        juce::String values;
        if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
            values = quotedChoices (*choice);
        else if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
            values = "on or off";
        else
            values = number (range.start) + " to " + number (range.end) + " in steps of " + number (range.interval);

        // JUCE reports the default normalised to 0..1, whereas plainValueToText expects the
        // parameter's own units.
        const float defaultPlain = range.convertFrom0to1 (parameter->getDefaultValue());
        text << juce::String (parameter->paramID).paddedRight (' ', 12) << parameter->getName (64).paddedRight (' ', 22)
             << values << " (default " << plainValueToText (*parameter, defaultPlain) << ")\n";
    }
    // The host tempo is no parameter of the processor, so the loop cannot list it; its line
    // repeats the column widths 12 and 22 to stay aligned.
    text << juce::String ("tempo-host").paddedRight (' ', 12) << juce::String ("Host tempo").paddedRight (' ', 22)
         << "BPM reported by the host, or none (default " << number (defaultHostBpm) << ")\n";
    return text;
}

} // namespace tarv::render
