/*
 * Turns the values read at one refresh into drawable text and a curve rate, and paints them.
 * frameFor builds a Frame from Inputs, changedAreas compares the frame on screen with the next one
 * to find what to repaint, and paint draws whichever parts touch the clip region. Both sides widen
 * a part by the same one-unit margin, so an area marked for repainting is also one that gets
 * drawn.
 */
#include "Readouts.h"

#include "DisplayMaths.h"
#include "Palette.h"
#include "ValueText.h"

namespace tarv::readouts
{
// Covers the same five fields as changedAreas. A field added to Frame belongs in both, because the
// refresh repaints only what changedAreas reports.
bool Frame::operator== (const Frame& other) const
{
    return manual == other.manual && envelopeRate == other.envelopeRate && tail == other.tail && length == other.length
           && status == other.status;
}

Frame frameFor (const Inputs& inputs)
{
    // Worked out once, so the tail, length and status texts of a frame agree on the same repeat
    // length.
    const double lengthMs = display::displayLengthMs (inputs.loopMs, inputs.tempo, inputs.initialLengthIndex,
                                                      inputs.minimumLengthIndex, inputs.tightenPercent);
    return { inputs.manual, display::envelopeDrawRate (inputs.decayPercent),
             text::tailReadout (inputs.decayPercent, lengthMs), text::lengthMs (lengthMs),
             text::status (inputs.loopMs, lengthMs, inputs.tempo) };
}

namespace
{
// A part's antialiased edge may reach a pixel beyond its area.
juce::Rectangle<int> withMargin (juce::Rectangle<int> part) { return part.expanded (1); }

bool showsPart (juce::Graphics& g, juce::Rectangle<int> part) { return g.clipRegionIntersects (withMargin (part)); }

void paintEnvelope (juce::Graphics& g, float rate)
{
    using namespace display;

    g.setColour (palette::envelopeBackground);
    g.fillRoundedRectangle (area::envelope.toFloat(), 6.0f);

    g.setColour (palette::envelopeGrid);
    for (int x : { 589, 630, 671 })
        g.drawVerticalLine (x, 277.0f, 337.0f);

    juce::Path curve;
    // A juce::Path stores three floats per line point: a marker, x and y.
    curve.preallocateSpace (3 * envelopePoints);
    curve.startNewSubPath (envelopeLeft, envelopeY (0, rate));
    for (int i = 1; i < envelopePoints; ++i)
        curve.lineTo (envelopeLeft + static_cast<float> (i), envelopeY (i, rate));

    // The fill closes a copy along the baseline. Closing the curve itself would make the stroke
    // below outline the sides and bottom too.
    juce::Path under (curve);
    under.lineTo (envelopeRight, envelopeBaseline);
    under.lineTo (envelopeLeft, envelopeBaseline);
    under.closeSubPath();
    g.setColour (palette::envelopeArea);
    g.fillPath (under);

    g.setColour (palette::accent);
    g.strokePath (curve, juce::PathStrokeType (2.4f));
}
} // namespace

juce::RectangleList<int> changedAreas (const Frame& shown, const Frame& next)
{
    juce::RectangleList<int> result;
    const auto add = [&result] (bool changed, juce::Rectangle<int> part)
    {
        if (changed)
            result.add (withMargin (part));
    };
    add (shown.manual != next.manual, area::heading);
    add (shown.tail != next.tail, area::tail);
    add (shown.envelopeRate != next.envelopeRate, area::envelope);
    add (shown.length != next.length, area::length);
    add (shown.status != next.status, area::status);
    return result;
}

void paint (juce::Graphics& g, const Frame& frame)
{
    using juce::Justification;

    // Each part sets its own font and colour, since the part before it may have been skipped.
    if (showsPart (g, area::heading))
    {
        palette::boldFont (g, 12.0f);
        palette::drawText (g, frame.manual ? "TIGHTEN / LOOP SPEED" : "TIGHTEN / AUTO SWEEP", area::heading,
                           palette::accent, Justification::centred);
    }
    if (showsPart (g, area::tail))
    {
        palette::boldFont (g, 12.0f);
        palette::drawText (g, frame.tail, area::tail, palette::accent, Justification::centred);
    }
    if (showsPart (g, area::envelope))
        paintEnvelope (g, frame.envelopeRate);
    if (showsPart (g, area::length))
    {
        palette::boldFont (g, 11.0f);
        palette::drawText (g, frame.length, area::length, palette::accent, Justification::right);
    }
    if (showsPart (g, area::status))
    {
        palette::boldFont (g, 12.0f);
        palette::drawText (g, frame.status, area::status, palette::hint, Justification::centred);
    }
}
} // namespace tarv::readouts
