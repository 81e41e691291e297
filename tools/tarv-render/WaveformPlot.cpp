/*
 * Draws a render as one PNG picture: input waveform, output waveform and loop length, stacked over
 * a common time axis with the capture markers across them. writePlot calls drawPlot, which sets
 * the layout and the axis and hands them to the drawing helpers. The helpers share one Graphics
 * object, so the order of calls decides what covers what, and each sets the colours and fonts it
 * needs. placeLabels, timeTickStep and plotTimeText do the arithmetic apart from the drawing and
 * depend only on their arguments.
 */
#include "WaveformPlot.h"

#include "OutputFile.h"
#include "RenderError.h"

#include <cmath>
#include <limits>

namespace tarv::render
{

namespace
{
namespace colours
{
const juce::Colour background { 0xffffffff };
const juce::Colour panel { 0xfff6f7f9 };
const juce::Colour frame { 0xffb8bec9 };
const juce::Colour grid { 0xffe1e4ea };
const juce::Colour text { 0xff1f2430 };
const juce::Colour mutedText { 0xff5b6473 };
const juce::Colour left { 0xff2b6cb0 };
const juce::Colour right { 0xffd53f8c };
const juce::Colour capture { 0xff2f855a };
const juce::Colour release { 0xffc53030 };
const juce::Colour loop { 0xffdd6b20 };
} // namespace colours

/** A round tick spacing that gives about targetTicks ticks over span. */
double tickStep (double span, int targetTicks)
{
    const double raw = span / targetTicks;
    const double magnitude = std::pow (10.0, std::floor (std::log10 (raw)));
    for (double multiple : { 1.0, 2.0, 5.0 })
        if (raw <= multiple * magnitude)
            return multiple * magnitude;
    return 10.0 * magnitude;
}

juce::String tickLabel (double value, double step)
{
    // Uses just enough decimals to tell the ticks apart: a step of 0.5 needs 1, a step of 0.05
    // needs 2. The small subtraction keeps a step of 0.1 at one decimal when its logarithm comes
    // out a hair beyond a whole number.
    const int decimals = step >= 1.0 ? 0 : static_cast<int> (std::ceil (-std::log10 (step) - 1.0e-9));
    return juce::String (value, decimals);
}

juce::String timeTickLabel (double seconds, double step, bool inMinutes)
{
    if (! inMinutes)
        return tickLabel (seconds, step);
    return plotTimeText (seconds, step >= 1.0 ? 0 : 1, true);
}

/** Maps time to x, shared by all panels. */
struct TimeAxis
{
    float left, width;
    double seconds;

    // Time 0 falls on the left edge and `seconds` on the right one. seconds must not be 0, which
    // drawPlot ensures even for empty audio.
    float x (double t) const { return left + static_cast<float> (t / seconds) * width; }
};

void drawVerticalLabel (juce::Graphics& g, const juce::String& label, float centreX, float centreY)
{
    // Restores the unrotated state at the end of the function, so later drawing is not turned as
    // well.
    juce::Graphics::ScopedSaveState state (g);
    // A quarter turn anticlockwise about the label's centre makes the text read from bottom to
    // top.
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, centreX, centreY));
    g.setColour (colours::mutedText);
    g.setFont (juce::Font (15.0f));
    g.drawText (label, juce::Rectangle<float> (centreX - 120.0f, centreY - 10.0f, 240.0f, 20.0f),
                juce::Justification::centred);
}

// Fills the background, so it has to run before anything else is drawn in the panel. The outline
// is not drawn here: the callers add it last, on top of their curves.
void drawPanelFrame (juce::Graphics& g, juce::Rectangle<float> area, const TimeAxis& axis, double timeStep,
                     const juce::String& name)
{
    g.setColour (colours::panel);
    g.fillRect (area);

    g.setColour (colours::grid);
    // The tolerance lets a tick that belongs exactly on the right edge appear even if adding up
    // the steps has overshot by a rounding error. drawPlot labels its ticks with the same
    // condition, so lines and labels match.
    for (double t = 0.0; t <= axis.seconds + 1.0e-9; t += timeStep)
        g.drawVerticalLine (juce::roundToInt (axis.x (t)), area.getY(), area.getBottom());

    g.setColour (colours::text);
    g.setFont (juce::Font (16.0f, juce::Font::bold));
    g.drawText (name, area.reduced (10.0f, 6.0f).removeFromTop (20.0f), juce::Justification::topLeft);
}

/** A min/max envelope per pixel column, the usual way to draw audio that
    has many samples per pixel. Stereo gets two lanes, left above right, as
    in a DAW's track view. */
void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, const WaveformEnvelope& audio, const TimeAxis& axis,
                   const juce::String& name, double timeStep)
{
    drawPanelFrame (g, area, axis, timeStep, name);

    const int numChannels = audio.getNumChannels();
    const juce::int64 total = audio.getLength();
    const int columns = static_cast<int> (axis.width);
    // Keeps the strip with the panel's name free of the waveform.
    auto lanes = area.withTrimmedTop (22.0f);
    const float laneHeight = lanes.getHeight() / static_cast<float> (std::max (1, numChannels));

    for (int channel = 0; channel < numChannels; ++channel)
    {
        const auto lane = lanes.removeFromTop (laneHeight);
        // The second channel and any after it share the right colour and, below, the label "R".
        const auto colour = channel == 0 ? colours::left : colours::right;
        // Maps 1 to six pixels below the top of the lane and -1 to six above its bottom. Samples
        // beyond full scale are held at these limits so that they cannot run into the neighbouring
        // lane.
        const auto yOf = [lane] (float value)
        { return lane.getCentreY() - juce::jlimit (-1.0f, 1.0f, value) * (lane.getHeight() * 0.5f - 6.0f); };

        g.setFont (juce::Font (13.0f));
        for (float level : { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f })
        {
            const float y = yOf (level);
            g.setColour (level == 0.0f ? colours::frame : colours::grid);
            g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
            // The half levels get a grid line but no number, since the labels are printed as whole
            // numbers.
            if (level == 0.5f || level == -0.5f)
                continue;
            // Full-scale labels sit inside their lane so neighbouring lanes' labels never touch.
            const float labelTop = level > 0.0f ? y - 2.0f : (level < 0.0f ? y - 14.0f : y - 8.0f);
            g.setColour (colours::mutedText);
            g.drawText (juce::String (static_cast<int> (level)),
                        juce::Rectangle<float> (area.getX() - 30.0f, labelTop, 24.0f, 16.0f),
                        juce::Justification::centredRight);
        }
        if (channel > 0)
        {
            g.setColour (colours::frame);
            g.drawHorizontalLine (juce::roundToInt (lane.getY()), area.getX(), area.getRight());
        }

        g.setColour (colour.withAlpha (0.85f));
        // Empty audio draws no columns, because rangeOf needs a first frame below the length.
        for (int column = 0; column < columns && total > 0; ++column)
        {
            // Integer division gives columns that join without gaps: 48000 frames over 1000
            // columns put frames 48 to 95 in column 1. The product is computed in 64 bits, as
            // total is one of its factors.
            const auto first = column * total / columns;
            // With fewer frames than columns a column would often be empty, so it gets at least
            // one frame: of 500 frames over 1000 columns, columns 2 and 3 both show frame 1.
            const auto last = std::max (first + 1, (column + 1) * total / columns);
            const auto range = audio.rangeOf (channel, first, last);
            // Half a pixel is added at each end, so that silence or a constant level still draws a
            // visible line.
            g.drawVerticalLine (juce::roundToInt (axis.left) + column, yOf (range.getEnd()) - 0.5f,
                                yOf (range.getStart()) + 0.5f);
        }

        if (numChannels > 1)
        {
            g.setColour (colour);
            g.setFont (juce::Font (14.0f, juce::Font::bold));
            g.drawText (channel == 0 ? "L" : "R", lane.reduced (8.0f, 4.0f), juce::Justification::topRight);
        }
    }

    g.setColour (colours::frame);
    g.drawRect (area, 1.0f);
}

// Scales the panel to the longest loop, draws the levels with their labels, and then the published
// lengths as a filled step curve.
void drawLoopLength (juce::Graphics& g, juce::Rectangle<float> area, const PlotData& data, const TimeAxis& axis,
                     double timeStep)
{
    drawPanelFrame (g, area, axis, timeStep, "Loop length published by the plug-in");

    float peakMs = 0.0f;
    for (const auto& run : data.reports)
        peakMs = std::max (peakMs, run.loopMs);
    // Leaves 15 % above the longest loop. Without a loop a scale of 100 ms stands in, because yOf
    // and tickStep both need a top above zero.
    const double topMs = peakMs > 0.0f ? peakMs * 1.15 : 100.0;
    // For a longest loop of 500 ms the top is 575, a quarter of that is 143.75, and the lines fall
    // at 0, 200 and 400 ms.
    const double msStep = tickStep (topMs, 4);
    // The top value lies 28 pixels below the upper edge, which keeps the curve clear of the
    // panel's name.
    const auto yOf = [area, topMs] (double ms)
    { return area.getBottom() - static_cast<float> (ms / topMs) * (area.getHeight() - 28.0f); };

    g.setFont (juce::Font (13.0f));
    for (double ms = 0.0; ms <= topMs; ms += msStep)
    {
        const float y = yOf (ms);
        g.setColour (colours::grid);
        g.drawHorizontalLine (juce::roundToInt (y), area.getX(), area.getRight());
        g.setColour (colours::mutedText);
        g.drawText (tickLabel (ms, msStep), juce::Rectangle<float> (area.getX() - 58.0f, y - 8.0f, 52.0f, 16.0f),
                    juce::Justification::centredRight);
    }

    // A step line: the value holds for the whole run of blocks that published it.
    juce::Path steps;
    steps.startNewSubPath (axis.x (0.0), yOf (0.0));
    // Together these two decide on labels: the length last written and where it was written. The
    // far negative start lets the first label through wherever it falls.
    float labelledMs = 0.0f;
    float lastLabelX = -1000.0f;
    for (const auto& run : data.reports)
    {
        const float x0 = axis.x (run.start / data.sampleRate);
        const float x1 = axis.x ((run.start + run.numSamples) / data.sampleRate);
        steps.lineTo (x0, yOf (run.loopMs));
        steps.lineTo (x1, yOf (run.loopMs));

        // Label the lengths where they change, as long as the labels do not collide.
        if (run.loopMs > 0.0f && run.loopMs != labelledMs && x0 - lastLabelX > 70.0f)
        {
            g.setColour (colours::loop.darker (0.3f));
            // Drops a needless decimal: "500.0" loses its zero and then its point, giving "500
            // ms", while "62.5" stays. The left edge is limited so that a loop starting near the
            // end of the render is still labelled near the panel.
            g.drawText (juce::String (run.loopMs, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " ms",
                        juce::Rectangle<float> (std::min (x0 + 3.0f, area.getRight() - 64.0f), yOf (run.loopMs) - 18.0f,
                                                90.0f, 16.0f),
                        juce::Justification::bottomLeft);
            labelledMs = run.loopMs;
            lastLabelX = x0;
        }
        // After a stretch without a loop the label may appear again, even if the next loop has the
        // same length as the last.
        if (run.loopMs == 0.0f)
            labelledMs = 0.0f;
    }

    // The fill needs a closed shape, so a copy is led down to the baseline at the right end and
    // back to the start. steps itself stays open, or the stroke would also run along the baseline.
    auto filled = steps;
    filled.lineTo (axis.x (axis.seconds), yOf (0.0));
    filled.closeSubPath();
    g.setColour (colours::loop.withAlpha (0.15f));
    g.fillPath (filled);
    g.setColour (colours::loop);
    g.strokePath (steps, juce::PathStrokeType (2.0f));

    g.setColour (colours::frame);
    g.drawRect (area, 1.0f);
}

/** Lanes of marker labels above the input panel, for markers close together. */
constexpr int markerLabelLanes = 3;
// drawPlot reserves this height for each lane above the input panel, so a change here or to the
// number of lanes also moves the panels.
constexpr float markerLabelHeight = 16.0f;

// Works in two passes: the first builds and measures every label, the second draws. labels, spans
// and places therefore have one entry per marker, in the order of data.captures, and are read with
// the same index.
void drawMarkers (juce::Graphics& g, float top, float bottom, const PlotData& data, const TimeAxis& axis,
                  bool inMinutes)
{
    const float dashes[] { 7.0f, 5.0f };
    const juce::Font font (13.0f, juce::Font::bold);
    g.setFont (font);

    std::vector<juce::String> labels;
    std::vector<juce::Range<float>> spans;
    for (const auto& marker : data.captures)
    {
        const double seconds = marker.sample / data.sampleRate;
        labels.push_back ((marker.pressed ? "capture " : "release ") + plotTimeText (seconds, 3, inMinutes)
                          + (inMinutes ? "" : " s"));
        // Measured with the font that is set for drawing, plus six pixels so that the text is not
        // squeezed into its box.
        const float width = font.getStringWidthFloat (labels.back()) + 6.0f;
        const float x = axis.x (seconds);
        // Each label would like to be centred on its line; placeLabels may shift it sideways at
        // the edges, while the line keeps its true position.
        spans.push_back ({ x - width * 0.5f, x + width * 0.5f });
    }
    const auto places = placeLabels (spans, axis.left, axis.left + axis.width, markerLabelLanes, 6.0f);

    for (std::size_t i = 0; i < data.captures.size(); ++i)
    {
        const auto& marker = data.captures[i];
        const float x = axis.x (marker.sample / data.sampleRate);
        const auto colour = marker.pressed ? colours::capture : colours::release;
        g.setColour (colour);
        // Lane 0 sits three pixels above the panel and each further lane 16 higher, so lane 2 ends
        // 35 pixels above it.
        const float labelBottom = top - 3.0f - static_cast<float> (std::max (0, places[i].lane)) * markerLabelHeight;
        // The line starts at the panels, so that it crosses no label of a lower lane.
        g.drawDashedLine ({ x, top, x, bottom }, dashes, 2, 1.8f);
        // No lane had room for this label. Its dashed line is already drawn, so the moment still
        // shows.
        if (places[i].lane < 0)
            continue;
        g.drawText (labels[i],
                    juce::Rectangle<float> (places[i].start, labelBottom - markerLabelHeight, spans[i].getLength(),
                                            markerLabelHeight),
                    juce::Justification::centred);
    }
}

// Shares its row with the subtitle: the subtitle starts at the left edge of the area, the legend
// ends at the right one.
void drawLegend (juce::Graphics& g, juce::Rectangle<float> area, bool stereo)
{
    struct Item
    {
        juce::Colour colour;
        juce::String label;
        bool dashed;
    };
    juce::Array<Item> items;
    if (stereo)
    {
        items.add ({ colours::left, "Left", false });
        items.add ({ colours::right, "Right", false });
    }
    else
    {
        items.add ({ colours::left, "Mono", false });
    }
    items.add ({ colours::capture, "Capture", true });
    items.add ({ colours::release, "Release", true });
    items.add ({ colours::loop, "Loop length", false });

    g.setFont (juce::Font (15.0f));
    const float dashes[] { 5.0f, 3.0f };
    float x = area.getRight();
    // Runs from the last item to the first because the row is built leftwards from the right edge,
    // so the items still read in the order they were added.
    for (int i = items.size(); --i >= 0;)
    {
        const auto& item = items.getReference (i);
        const float labelWidth = g.getCurrentFont().getStringWidthFloat (item.label) + 4.0f;
        x -= labelWidth;
        g.setColour (colours::text);
        g.drawText (item.label, juce::Rectangle<float> (x, area.getY(), labelWidth, area.getHeight()),
                    juce::Justification::centredLeft);
        // The sample is 24 pixels wide, which leaves 6 between it and its text. The 22 taken off
        // below separate it from the item to its left.
        x -= 30.0f;
        g.setColour (item.colour);
        const float y = area.getCentreY();
        if (item.dashed)
            g.drawDashedLine ({ x, y, x + 24.0f, y }, dashes, 2, 2.0f);
        else
            g.fillRect (x, y - 4.0f, 24.0f, 8.0f);
        x -= 22.0f;
    }
}
} // namespace

// Puts each label into the lowest lane where it fits, and never moves labels already placed. A
// lane remembers only the end of its last label, so the spans must come sorted by start. With a
// gap of 6 and lane 0 ending at 100, a label starting at 90 goes to lane 1 and the next one,
// starting at 120, fits lane 0 again if it is free from 106. A label that fits nowhere keeps the
// default lane.
std::vector<LabelPlace> placeLabels (const std::vector<juce::Range<float>>& spans, float low, float high, int lanes,
                                     float gap)
{
    std::vector<LabelPlace> places;
    // An end far to the left makes every lane count as free at first. A negative number of lanes
    // is treated as none.
    std::vector<float> laneEnds (static_cast<std::size_t> (std::max (0, lanes)), std::numeric_limits<float>::lowest());
    for (const auto& span : spans)
    {
        LabelPlace place;
        // Shifts a label that would stick out back inside: between 90 and 1000, a label 120 wide
        // that wants to start at 950 starts at 880. One wider than the whole range starts at low,
        // and the inner maximum keeps the limits in order for that case.
        place.start = juce::jlimit (low, std::max (low, high - span.getLength()), span.getStart());
        for (std::size_t lane = 0; lane < laneEnds.size(); ++lane)
            if (place.start >= laneEnds[lane] + gap)
            {
                place.lane = static_cast<int> (lane);
                laneEnds[lane] = place.start + span.getLength();
                break;
            }
        places.push_back (place);
    }
    return places;
}

// Steps of 1, 2 and 5 suit seconds but not minutes, so from 60 s on the step comes from a list
// that divides minutes and hours evenly. With 12 ticks, 90 s gives 7.5 and so 10 s, and 600 s
// gives 50 and so 60 s.
double timeTickStep (double seconds, int targetTicks)
{
    const double raw = seconds / targetTicks;
    if (seconds < 60.0)
        return tickStep (seconds, targetTicks);
    for (double step : { 10.0, 15.0, 30.0, 60.0, 120.0, 300.0, 600.0, 900.0, 1800.0, 3600.0 })
        if (raw <= step)
            return step;
    // Beyond the list the step is a whole number of hours: 86400 s over 12 ticks gives steps of
    // two hours.
    return 3600.0 * std::ceil (raw / 3600.0);
}

juce::String plotTimeText (double seconds, int decimals, bool inMinutes)
{
    if (! inMinutes)
        return juce::String (seconds, decimals);
    const double scale = std::pow (10.0, decimals);
    // Rounded once in the smallest unit shown, so that a carry reaches the minutes: 59.9996 s with
    // three decimals becomes 60000 units and reads "1:00.000", not "0:60.000".
    const auto units = static_cast<juce::int64> (std::llround (seconds * scale));
    const auto whole = static_cast<juce::int64> (units / static_cast<juce::int64> (scale));
    auto text = juce::String (whole % 60).paddedLeft ('0', 2);
    if (decimals > 0)
        text << "." << juce::String (units % static_cast<juce::int64> (scale)).paddedLeft ('0', decimals);
    // From an hour on the minutes are padded as well: 3725 s reads "1:02:05".
    if (whole >= 3600)
        return juce::String (whole / 3600) + ":" + juce::String ((whole / 60) % 60).paddedLeft ('0', 2) + ":" + text;
    return juce::String (whole / 60) + ":" + text;
}

juce::Image drawPlot (const PlotData& data)
{
    // A software image keeps its pixels in ordinary memory, so drawing does not depend on a native
    // graphics surface.
    juce::Image image (juce::Image::RGB, plotWidth, plotHeight, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (colours::background);

    g.setColour (colours::text);
    g.setFont (juce::Font (24.0f, juce::Font::bold));
    g.drawText (data.title, juce::Rectangle<int> (90, 14, plotWidth - 120, 30), juce::Justification::centredLeft);
    g.setColour (colours::mutedText);
    g.setFont (juce::Font (15.0f));
    g.drawText (data.subtitle, juce::Rectangle<int> (90, 46, plotWidth - 120, 20), juce::Justification::centredLeft);
    drawLegend (g, { 90.0f, 46.0f, plotWidth - 120.0f, 20.0f }, data.input.getNumChannels() > 1);

    const juce::int64 total = data.input.getLength();
    // Empty audio gets an axis of one second, so the divisions by the length stay defined and the
    // empty panels can still be drawn.
    const double seconds = total > 0 ? total / data.sampleRate : 1.0;
    // The input's length sets the axis for all panels, while drawWaveform spreads each envelope
    // over the full width. Input and output line up in time only if both have the same length.
    const TimeAxis axis { 90.0f, plotWidth - 120.0f, seconds };
    const bool inMinutes = seconds >= 60.0;
    const double timeStep = timeTickStep (seconds, 12);

    // Room above the input panel for the lanes of marker labels.
    const float top = 72.0f + markerLabelLanes * markerLabelHeight;
    auto area = juce::Rectangle<float> (axis.left, top, axis.width, plotHeight - top - 62.0f);
    const float gap = 22.0f;
    // Once the two gaps are taken off, each waveform gets three eighths of the height and the loop
    // panel the remaining quarter.
    const float waveHeight = (area.getHeight() - 2.0f * gap) * 0.375f;
    const auto inputArea = area.removeFromTop (waveHeight);
    area.removeFromTop (gap);
    const auto outputArea = area.removeFromTop (waveHeight);
    area.removeFromTop (gap);
    const auto loopArea = area;

    drawWaveform (g, inputArea, data.input, axis, "Input", timeStep);
    drawWaveform (g, outputArea, data.output, axis, "Output", timeStep);
    drawLoopLength (g, loopArea, data, axis, timeStep);
    // The markers come after the panels, whose backgrounds would otherwise cover the dashed lines.
    // They run from the top of the input panel to the bottom of the loop panel.
    drawMarkers (g, inputArea.getY(), loopArea.getBottom(), data, axis, inMinutes);

    drawVerticalLabel (g, "Amplitude", 24.0f, inputArea.getCentreY());
    drawVerticalLabel (g, "Amplitude", 24.0f, outputArea.getCentreY());
    drawVerticalLabel (g, "Loop length (ms)", 18.0f, loopArea.getCentreY());

    g.setFont (juce::Font (13.0f));
    g.setColour (colours::mutedText);
    for (double t = 0.0; t <= seconds + 1.0e-9; t += timeStep)
        g.drawText (timeTickLabel (t, timeStep, inMinutes),
                    juce::Rectangle<float> (axis.x (t) - 30.0f, loopArea.getBottom() + 4.0f, 60.0f, 16.0f),
                    juce::Justification::centredTop);
    g.setFont (juce::Font (15.0f));
    g.drawText (inMinutes ? "Time (m:ss)" : "Time (s)",
                juce::Rectangle<float> (axis.left, loopArea.getBottom() + 26.0f, axis.width, 20.0f),
                juce::Justification::centred);
    return image;
}

// The picture is encoded completely in memory before the target is touched, so a failed encoding
// throws without writing anything to it.
void writePlot (const juce::File& target, const PlotData& data)
{
    const auto image = drawPlot (data);
    juce::MemoryBlock encoded;
    {
        // The inner scope ends the stream before the block is used: the block can be larger than
        // the data until the stream is flushed or destroyed.
        juce::MemoryOutputStream stream (encoded, false);
        juce::PNGImageFormat png;
        if (! png.writeImageToStream (image, stream))
            throw RenderError ("cannot write \"" + target.getFullPathName() + "\": PNG encoding failed");
    }
    writeFileAtomically (target, encoded);
}

} // namespace tarv::render
