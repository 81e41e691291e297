#pragma once

#include <juce_core/juce_core.h>

/** The editor's readouts: slider value texts with their parsers, and the
    painted loop and tail texts. Parsers read the leading number and ignore
    any unit after it; text without a leading number reads as 0. */
namespace tarv::text
{
juce::String percent (double value);
double fromPercent (const juce::String& text);

juce::String seconds (double value);
juce::String decibels (double value);
juce::String tempo (double value);
double plainNumber (const juce::String& text);

juce::String frequency (double hertz);
/** "2.5k", "2.5 kHz" and "2500" all read as 2500 Hz. */
double fromFrequency (const juce::String& text);

/** "378.1 ms TAIL", or "FULL REPEAT" when the envelope does not decay. */
juce::String tailReadout (double decayPercent, double displayLengthMs);
/** "500.0 ms" under the right end of the envelope display. */
juce::String lengthMs (double displayLengthMs);
/** The status line: the playing loop and tempo, or a hint while no loop plays. */
juce::String status (float loopMs, double displayLengthMs, float tempo);
} // namespace tarv::text
