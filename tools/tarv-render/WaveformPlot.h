#pragma once

#include "RenderLoop.h"
#include "WaveformEnvelope.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace tarv::render
{

/** Everything the picture of a render shows. */
struct PlotData
{
    const WaveformEnvelope& input;
    const WaveformEnvelope& output;
    double sampleRate;
    const std::vector<BlockReport>& reports;
    const std::vector<CaptureMarker>& captures;
    juce::String title;
    juce::String subtitle;
};

inline constexpr int plotWidth = 1600;
inline constexpr int plotHeight = 900;

/** Where each of a row of labels goes, given their wanted spans along one
    axis in order: each is moved inside [low, high] when it would stick out,
    then put in the first of lanes rows where it keeps gap clear of the
    label before it, or left out (-1) when no row has room. */
struct LabelPlace
{
    int lane = -1; // -1: not drawn
    float start = 0.0f;
};
std::vector<LabelPlace> placeLabels (const std::vector<juce::Range<float>>& spans, float low, float high, int lanes,
                                     float gap);

/** The spacing of time ticks for about targetTicks over seconds: 1, 2 or 5
    times a power of ten below a minute; above, steps that read in minutes
    and seconds (10 s, 15 s, 30 s, 1, 2, 5, 10, 15, 30 minutes, hours). */
double timeTickStep (double seconds, int targetTicks);

/** A time on the plot: seconds with the given decimals ("7.25") below a
    minute of audio, m:ss or h:mm:ss ("1:23.5", "1:02:03") for longer audio. */
juce::String plotTimeText (double seconds, int decimals, bool inMinutes);

/** Input and output waveforms over time above the published loop length,
    with the capture and release times marked across all three panels. */
juce::Image drawPlot (const PlotData& data);

/** drawPlot as a PNG, written atomically. Throws RenderError. */
void writePlot (const juce::File& target, const PlotData& data);

} // namespace tarv::render
