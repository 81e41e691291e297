#pragma once

#include "RenderLoop.h"
#include "WaveformEnvelope.h"

#include <juce_graphics/juce_graphics.h>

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

/** Input and output waveforms over time above the published loop length,
    with the capture and release times marked across all three panels. */
juce::Image drawPlot (const PlotData& data);

/** drawPlot as a PNG, written atomically. Throws RenderError. */
void writePlot (const juce::File& target, const PlotData& data);

} // namespace tarv::render
