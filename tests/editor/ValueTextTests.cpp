/*
 * Pins down the strings the editor shows and the numbers it reads back from typed text, along with
 * the lengths and the curve it derives for display. Many checks are tables of an input and its
 * expected result, run in a loop that names the failing row. The functions are called directly
 * with plain values, without a window or an engine.
 */
#include "editor/DisplayMaths.h"
#include "editor/ValueText.h"

#include <gtest/gtest.h>

namespace
{
using namespace tarv;

struct ParseCase
{
    const char* typed;
    double expected;
};

TEST (ValueText, FrequencyReadsKiloWithEitherCaseAndAnyUnit)
{
    const ParseCase cases[] {
        { "2.5k", 2500.0 }, { "1.2 kHz", 1200.0 }, { "2.5K", 2500.0 },
        { "800", 800.0 },   { "800 Hz", 800.0 },   { "Hz", 0.0 }, // no leading number
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (text::fromFrequency (c.typed), c.expected) << c.typed;
}

TEST (ValueText, FrequencySwitchesToKiloAtOneThousandBeforeRounding)
{
    // The unit is chosen from the raw value: below 1000 it is rounded to whole hertz, from 1000 up
    // it is divided by 1000 and shown with one decimal, so 2500 reads as 2.5.
    EXPECT_EQ (text::frequency (20.0), "20 Hz");
    EXPECT_EQ (text::frequency (999.4), "999 Hz");
    EXPECT_EQ (text::frequency (999.6), "1000 Hz") << "below 1000, so rounded as hertz";
    EXPECT_EQ (text::frequency (1000.0), "1.0 kHz");
    EXPECT_EQ (text::frequency (2500.0), "2.5 kHz");
    EXPECT_EQ (text::frequency (20000.0), "20.0 kHz");
}

TEST (ValueText, PercentShowsWholePercentAndDividesTypedPercent)
{
    EXPECT_EQ (text::percent (0.0), "0%");
    EXPECT_EQ (text::percent (0.5), "50%");
    EXPECT_EQ (text::percent (0.126), "13%");
    EXPECT_EQ (text::percent (1.0), "100%");

    // A typed number counts as percent with or without the sign, so "50" gives 50 / 100 = 0.5;
    // text without a number gives 0.
    const ParseCase cases[] { { "50", 0.5 }, { "50%", 0.5 }, { "100 %", 1.0 }, { "%", 0.0 } };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ (text::fromPercent (c.typed), c.expected) << c.typed;
}

TEST (ValueText, SecondsDecibelsAndTempoFormats)
{
    EXPECT_EQ (text::seconds (1.8), "1.80 s");
    EXPECT_EQ (text::seconds (0.3), "0.30 s");
    EXPECT_EQ (text::seconds (6.0), "6.00 s");
    EXPECT_EQ (text::decibels (0.0), "0.0 dB");
    EXPECT_EQ (text::decibels (-24.0), "-24.0 dB");
    EXPECT_EQ (text::decibels (3.26), "3.3 dB");
    EXPECT_EQ (text::tempo (120.0), "120");
    EXPECT_EQ (text::tempo (120.6), "121");
    EXPECT_DOUBLE_EQ (text::plainNumber ("2.5 s"), 2.5);
    EXPECT_DOUBLE_EQ (text::plainNumber ("-6 dB"), -6.0);
    EXPECT_DOUBLE_EQ (text::plainNumber ("fast"), 0.0);
}

struct TailCase
{
    double decay;
    const char* expected;
};

TEST (TailReadout, SixtyDecibelPointOfAFiveHundredMsRepeat)
{
    // f = ln 1000 / k with k = 8 (1 - d)^2 / (0.02 + d), capped at the whole
    // repeat: decay 0 gives k = 400, so 500 ms x 6.907755 / 400 = 8.63 ms.
    const TailCase cases[] {
        { 0.0, "8.6 ms TAIL" },     { 10.0, "64.0 ms TAIL" }, // k = 54
        { 35.0, "378.1 ms TAIL" },                            // k = 9.135
        { 39.9, "500.0 ms TAIL" }, // k = 6.896 < ln 1000: reaches -60 dB only after the repeat
        { 70.0, "500.0 ms TAIL" },  { 99.94, "500.0 ms TAIL" },
        { 99.95, "500.0 ms TAIL" }, // the full-repeat test is strictly above 99.95
        { 99.96, "FULL REPEAT" },   { 100.0, "FULL REPEAT" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (text::tailReadout (c.decay, 500.0), c.expected) << c.decay;
}

TEST (TailReadout, DecayStoredByTheParameterAt9995IsNotAFullRepeat)
{
    // The parameter holds a float: 99.95f is just below 99.95.
    EXPECT_EQ (text::tailReadout (static_cast<double> (99.95f), 500.0), "500.0 ms TAIL");
}

struct LengthCase
{
    // A loopMs of 0 means that no loop plays; the length is then worked out from the other values.
    float loopMs, tempo;
    // Positions in the list of note lengths. At 120 BPM, 0 gives a 2000 ms bar, 2 gives 2000 / 4 =
    // 500 and 6 gives 2000 / 64 = 31.25.
    int start, end;
    double tighten, expected;
    const char* why;
};

TEST (DisplayLength, PlayingLoopOrTheLoopACaptureWouldGiveNow)
{
    const LengthCase cases[] {
        { 0.0f, 120.0f, 2, 6, 0.0, 500.0, "a quarter note at 120 BPM" },
        { 0.0f, 120.0f, 2, 6, 100.0, 31.25, "fully tightened to 1/64" },
        { 0.0f, 120.0f, 2, 6, 50.0, 125.0, "halfway, geometrically: 500 x (1/16)^0.5" },
        { 0.0f, 120.0f, 6, 0, 0.0, 31.25, "minimum longer than initial: stays at 1/64" },
        { 0.0f, 120.0f, 6, 0, 100.0, 31.25, "whatever the tighten value" },
        { 0.0f, 120.0f, 0, 7, 0.0, 2000.0, "one bar of four beats" },
        { 0.0f, 10.0f, 2, 6, 0.0, 2000.0, "tempo raised to 30 BPM: a quarter note is 2 s" },
        { 480.5f, 120.0f, 2, 6, 100.0, 480.5, "a playing loop is shown as it is" },
    };
    // 480.5 is exact as a float, so passing it through adds no error and the tolerance need only
    // cover rounding in the power.
    for (const auto& c : cases)
        EXPECT_NEAR (display::displayLengthMs (c.loopMs, c.tempo, c.start, c.end, c.tighten), c.expected, 1e-9)
            << c.why;
}

TEST (StatusLine, LoopAndTempoWhilePlayingElseTheHint)
{
    EXPECT_EQ (text::status (500.0f, 500.0, 120.0f), "LOOP 500.0 ms / 120.0 BPM");
    EXPECT_EQ (text::status (31.26f, 31.26, 97.5f), "LOOP 31.3 ms / 97.5 BPM");
    // The first argument decides: a loop length of 0 brings up the hint, although the second still
    // holds a length of 500 ms.
    EXPECT_EQ (text::status (0.0f, 500.0, 120.0f), "Play audio, then CAPTURE / click again to RELEASE");
    EXPECT_EQ (text::lengthMs (500.0), "500.0 ms");
    EXPECT_EQ (text::lengthMs (31.26), "31.3 ms");
    EXPECT_EQ (text::lengthMs (2000.0), "2000.0 ms");
}

TEST (EnvelopeCurve, StartsAt280AndFallsTowardTheBaseline)
{
    using namespace display;
    // Full decay gives a rate of 0, so the curve doesn't fall: the last point equals the first
    // exactly, with no tolerance needed.
    const float full = envelopeDrawRate (100.0);
    EXPECT_EQ (full, 0.0f);
    EXPECT_EQ (envelopeY (0, full), 280.0f);
    EXPECT_EQ (envelopeY (envelopePoints - 1, full), 280.0f);

    // Decay 0: k = 400, so after 3 of 166 steps the curve is within 56 e^-7.2 < 0.05 of the baseline.
    const float none = envelopeDrawRate (0.0);
    EXPECT_EQ (envelopeY (0, none), 280.0f);
    EXPECT_NEAR (envelopeY (3, none), envelopeBaseline, 0.05f);

    // Out-of-range decay is clamped like the knob's range.
    EXPECT_EQ (envelopeDrawRate (150.0), 0.0f);
    // -5 is clamped to 0, so the result is the very rate computed for decay 0 above.
    EXPECT_EQ (envelopeDrawRate (-5.0), none);
}
} // namespace
