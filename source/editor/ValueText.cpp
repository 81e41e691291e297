/*
 * Turns numbers into the editor's texts and typed text back into numbers, with no state of its
 * own. Values pass as fractions, hertz or milliseconds, and scaling to percent or kHz happens only
 * here.
 */
#include "ValueText.h"

#include "DisplayMaths.h"

namespace tarv::text
{
// Rounds to whole percents, so a round trip can move the value: 0.256 gives "26%", which
// fromPercent reads as 0.26.
juce::String percent (double value) { return juce::String (juce::roundToInt (value * 100.0)) + "%"; }

double fromPercent (const juce::String& text) { return text.getDoubleValue() / 100.0; }

juce::String seconds (double value) { return juce::String (value, 2) + " s"; }

juce::String decibels (double value) { return juce::String (value, 1) + " dB"; }

juce::String tempo (double value) { return juce::String (juce::roundToInt (value)); }

double plainNumber (const juce::String& text) { return text.getDoubleValue(); }

juce::String frequency (double hertz)
{
    // Compare before rounding, so 999.6 reads "1000 Hz" rather than "1.0 kHz".
    if (hertz < 1000.0)
        return juce::String (juce::roundToInt (hertz)) + " Hz";

    return juce::String (hertz / 1000.0, 1) + " kHz";
}

double fromFrequency (const juce::String& text)
{
    const double number = text.getDoubleValue();
    // A k anywhere in the text, in either case, scales the number: "2.5 kHz" gives 2500, "800 Hz"
    // stays 800.
    return text.containsIgnoreCase ("k") ? number * 1000.0 : number;
}

juce::String tailReadout (double decayPercent, double displayLengthMs)
{
    if (display::isFullRepeat (decayPercent))
        return "FULL REPEAT";

    return juce::String (display::tailFraction (decayPercent) * displayLengthMs, 1) + " ms TAIL";
}

juce::String lengthMs (double displayLengthMs) { return juce::String (displayLengthMs, 1) + " ms"; }

juce::String status (float loopMs, double displayLengthMs, float tempo)
{
    // loopMs only picks the text; the length shown is displayLengthMs.
    if (loopMs > 0.0f)
        return "LOOP " + juce::String (displayLengthMs, 1) + " ms / " + juce::String (static_cast<double> (tempo), 1)
               + " BPM";

    return "Play audio, then CAPTURE / click again to RELEASE";
}
} // namespace tarv::text
