#include "WaveformPlot.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
using namespace tarv::render;

// Marker labels never overprint: close ones go to the next lane, those with
// no room in any lane are left out, and none sticks out of the plot.
TEST (WaveformPlot, MarkerLabelsTakeFreeLanesAndStayInsideThePlot)
{
    struct Case
    {
        const char* name;
        std::vector<juce::Range<float>> spans;
        std::vector<LabelPlace> expected;
    };
    const Case cases[] {
        { "apart, one lane", { { 100, 200 }, { 300, 400 } }, { { 0, 100 }, { 0, 300 } } },
        { "touching within the gap", { { 100, 200 }, { 203, 303 } }, { { 0, 100 }, { 1, 203 } } },
        { "a crowd fills the lanes, then is thinned",
          { { 100, 200 }, { 110, 210 }, { 120, 220 }, { 130, 230 }, { 240, 340 } },
          { { 0, 100 }, { 1, 110 }, { 2, 120 }, { -1, 130 }, { 0, 240 } } },
        { "the first sticks out on the left", { { -40, 60 } }, { { 0, 0 } } },
        { "the last sticks out on the right", { { 950, 1050 } }, { { 0, 900 } } },
        { "a release right after its capture at the end", { { 890, 990 }, { 930, 1030 } }, { { 0, 890 }, { 1, 900 } } },
    };
    for (const auto& c : cases)
    {
        const auto places = placeLabels (c.spans, 0.0f, 1000.0f, 3, 6.0f);
        ASSERT_EQ (places.size(), c.expected.size()) << c.name;
        for (std::size_t i = 0; i < places.size(); ++i)
        {
            EXPECT_EQ (places[i].lane, c.expected[i].lane) << c.name << ", label " << i;
            if (c.expected[i].lane >= 0)
            {
                EXPECT_EQ (places[i].start, c.expected[i].start) << c.name << ", label " << i;
            }
        }

        // Whatever the case, no two drawn labels in a lane overlap.
        for (std::size_t i = 0; i < places.size(); ++i)
            for (std::size_t j = i + 1; j < places.size(); ++j)
                if (places[i].lane >= 0 && places[i].lane == places[j].lane)
                {
                    EXPECT_GE (places[j].start, places[i].start + c.spans[i].getLength()) << c.name;
                }
    }
}

TEST (WaveformPlot, LongRendersReadInMinutesAndSeconds)
{
    struct Case
    {
        double seconds;
        int decimals;
        bool inMinutes;
        const char* expected;
    };
    const Case cases[] {
        { 7.25, 2, false, "7.25" },       { 83.5, 3, true, "1:23.500" },
        { 59.9996, 3, true, "1:00.000" }, // rounding carries into the minute
        { 1200.0, 0, true, "20:00" },     { 3723.0, 0, true, "1:02:03" },
        { 0.0, 0, true, "0:00" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (plotTimeText (c.seconds, c.decimals, c.inMinutes), c.expected) << c.seconds;

    struct Step
    {
        double seconds;
        double expected;
    };
    const Step steps[] {
        { 8.0, 1.0 },                        // the demo: a tick a second
        { 30.0, 5.0 },      { 180.0, 15.0 }, // three minutes: every 15 s
        { 1200.0, 120.0 },                   // twenty minutes: every 2 minutes, not every 100 s
        { 10800.0, 900.0 },                  // three hours: every quarter hour
    };
    for (const auto& s : steps)
        EXPECT_EQ (timeTickStep (s.seconds, 12), s.expected) << s.seconds;
}

// A 20-minute plot with markers a block apart draws (the lanes and the
// thinning take them) without stepping outside the image.
TEST (WaveformPlot, DrawsALongRenderWithCrowdedMarkers)
{
    juce::ScopedJuceInitialiser_GUI session;
    const double rate = 48000.0;
    const juce::int64 length = static_cast<juce::int64> (rate * 1200.0);
    WaveformEnvelope input (2), output (2);
    juce::AudioBuffer<float> block (2, 48000);
    block.clear();
    for (juce::int64 done = 0; done < length; done += block.getNumSamples())
    {
        input.write (block, block.getNumSamples());
        output.write (block, block.getNumSamples());
    }
    std::vector<BlockReport> reports { { 0, length, 0.0f, 120.0f } };
    std::vector<CaptureMarker> captures;
    for (int i = 0; i < 40; ++i)
        captures.push_back ({ static_cast<juce::int64> (rate * (1190.0 + i * 0.25)), i % 2 == 0 });

    const auto image = drawPlot ({ input, output, rate, reports, captures, "long", "20 minutes" });
    EXPECT_EQ (image.getWidth(), plotWidth);
    EXPECT_EQ (image.getHeight(), plotHeight);
}
} // namespace
