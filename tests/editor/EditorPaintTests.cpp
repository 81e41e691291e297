/*
 * Paints the editor's own layer, without its child controls, into an image and checks either the
 * pixels or the recorded glyphs. A test that changes a value works in a fixed order: `automate` or
 * `publish`, then `tick`, then `paintEditor`; without the tick the frame would still show the old
 * value. The curve tests use a 760 x 700 window, where one pixel is one design unit, while the
 * panel test scales its points. Fixed texts are looked up in `recordBackground`, the changing ones
 * in the frame from `paintEditor`.
 */
#include "EditorFixture.h"

namespace
{
using EditorPaint = EditorFixture;

const juce::Colour accent { 0xff9de5d7 };
const juce::Colour envelopeBackground { 0xff0b171e };

TEST_F (EditorPaint, BackgroundGradientSpansTheWholeWindow)
{
    // At 900 x 700 the scale stays 1 and the design space ends at x = 760. The end colour at x =
    // 899 shows that the gradient follows the window, not the scaled design.
    for (const auto size : { juce::Point<int> (760, 700), juce::Point<int> (900, 700) })
    {
        editor->setSize (size.x, size.y);
        const auto image = paintEditor();
        EXPECT_TRUE (coloursMatch (image.getPixelAt (0, 0), juce::Colour (0xff1b2b30))) << size.x;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (size.x - 1, size.y - 1), juce::Colour (0xff090f17))) << size.x;
    }
}

TEST_F (EditorPaint, PanelsAtTheWindowScale)
{
    const juce::Colour panel { 0xff152229 };
    for (const float scale : { 1.0f, 1.25f, 0.6f })
    {
        editor->setSize (juce::roundToInt (760.0f * scale), juce::roundToInt (700.0f * scale));
        const auto image = paintEditor();
        // Turns design units into pixels: at scale 0.6 the point (730, 660) is read at (438, 396).
        const auto at = [&] (float x, float y)
        { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };
        EXPECT_TRUE (coloursMatch (at (30.0f, 300.0f), panel)) << "capture panel, " << scale;
        EXPECT_TRUE (coloursMatch (at (700.0f, 470.0f), panel)) << "row panel, " << scale;
        // Expecting no match with tolerance 1 means that at least one channel must differ from the
        // panel by 2 or more.
        EXPECT_FALSE (coloursMatch (at (380.0f, 600.0f), panel, 1)) << "the gap between the filter and room panels";
        EXPECT_TRUE (coloursMatch (at (730.0f, 660.0f), panel)) << "effects panel, " << scale;
    }
}

TEST_F (EditorPaint, FullDecayDrawsAFlatCurveAt280OverAFilledArea)
{
    editor->setSize (760, 700);
    automate ("decay", 100.0f);
    tick(); // the window shows a new value from the next refresh on
    const auto image = paintEditor();
    for (int x : { 560, 600, 650, 700 })
    {
        // The same height at four places proves the curve flat. The background is read 4 pixels
        // higher, clear of the line's own thickness and soft edge.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (x, 280), accent)) << x;
        EXPECT_TRUE (coloursMatch (image.getPixelAt (x, 276), envelopeBackground)) << "above the curve at " << x;
        // Below the curve: the accent at alpha 0x28 over the display background.
        EXPECT_TRUE (
            coloursMatch (image.getPixelAt (x, 320), envelopeBackground.overlaidWith (juce::Colour (0x289de5d7))))
            << x;
    }
}

TEST_F (EditorPaint, NoDecayDropsTheCurveToTheBaseline)
{
    editor->setSize (760, 700);
    automate ("decay", 0.0f);
    tick();
    const auto image = paintEditor();
    EXPECT_TRUE (coloursMatch (image.getPixelAt (650, 280), envelopeBackground)) << "no curve at the top";
    EXPECT_TRUE (coloursMatch (image.getPixelAt (650, 320), envelopeBackground)) << "no area under it";
    // The wide tolerance lets the line blend with what lies around it. Bare background still
    // fails: even red, the closest channel, is 146 away from the accent (0x9d against 0x0b).
    EXPECT_TRUE (coloursMatch (image.getPixelAt (650, 336), accent, 40)) << "the curve lies on the baseline";
}

TEST_F (EditorPaint, HeadingFollowsTheManualState)
{
    // `paintEditor` puts a new recording here on each call, so texts from the earlier frame cannot
    // satisfy or spoil the later checks.
    std::unique_ptr<RecordingContext> frame;
    automate ("manualMode", 1.0f);
    tick();
    paintEditor (&frame);
    EXPECT_TRUE (frame->drewText ("TIGHTEN / LOOP SPEED"));
    EXPECT_FALSE (frame->drewText ("TIGHTEN / AUTO SWEEP"));

    automate ("manualMode", 0.0f);
    tick();
    paintEditor (&frame);
    EXPECT_TRUE (frame->drewText ("TIGHTEN / AUTO SWEEP"));
    EXPECT_FALSE (frame->drewText ("TIGHTEN / LOOP SPEED"));
}

TEST_F (EditorPaint, ReadoutsWithoutALoop)
{
    // Defaults: 120 BPM, "start" 1/4, "end" 1/64, tighten 0, so L = 500 ms.
    automate ("decay", 35.0f);
    tick();
    std::unique_ptr<RecordingContext> frame;
    paintEditor (&frame);
    EXPECT_TRUE (frame->drewText ("378.1 ms TAIL"));
    EXPECT_TRUE (frame->drewText ("500.0 ms"));
    EXPECT_TRUE (frame->drewText ("Play audio, then CAPTURE / click again to RELEASE"));

    automate ("tighten", 100.0f); // fully tightened: 1/64 at 120 BPM
    tick();
    paintEditor (&frame);
    // A quarter note at 120 BPM lasts 60000 / 120 = 500 ms, and 1/64 is a sixteenth of that, 31.25
    // ms. This lies midway between two one-decimal values, so either rounding is accepted.
    EXPECT_TRUE (frame->drewText ("31.2 ms") || frame->drewText ("31.3 ms"));
}

TEST_F (EditorPaint, ReadoutsWhileALoopPlays)
{
    processor.publish (480.0f, 125.0f); // a quarter note at 125 BPM
    automate ("decay", 100.0f);
    tick();
    std::unique_ptr<RecordingContext> frame;
    paintEditor (&frame);
    EXPECT_TRUE (frame->drewText ("LOOP 480.0 ms / 125.0 BPM"));
    EXPECT_TRUE (frame->drewText ("480.0 ms"));
    // At full decay the tail readout shows words in place of a time in milliseconds.
    EXPECT_TRUE (frame->drewText ("FULL REPEAT"));
}

TEST_F (EditorPaint, TextFontsColoursAndPlaces)
{
    editor->setSize (950, 875); // positions are recorded in design units whatever the scale
    // The editor draws its static background from a cached image, which leaves no glyphs in
    // `frame`. The fixed texts therefore need a recording of their own.
    const auto background = recordBackground();
    std::unique_ptr<RecordingContext> frame;
    paintEditor (&frame);

    struct Case
    {
        const char* text;
        float height;
        juce::uint32 colour;
        float left, right; // where the first glyph may start: inside the text's rectangle
    };
    // A narrow range such as 546 to 548 pins the start of a text; a wide one such as 300 to 607
    // only keeps the start inside its rectangle.
    const Case cases[] {
        { "ARDYX / PERFORMANCE FX", 12.0f, 0xff8da5a6, 32.0f, 33.0f }, // left-justified
        { "TARV", 52.0f, 0xffeff7f6, 30.0f, 33.0f },
        { "CAPTURE / SHAPE / PERFORM", 14.0f, 0xff9de5d7, 300.0f, 607.0f },
        { "DECAY / TAIL", 12.0f, 0xff9de5d7, 28.0f, 202.0f },
        { "SHORTER LONGER", 10.0f, 0xff93abad, 36.0f, 192.0f },
        { "ONE REPEAT / TAIL", 11.0f, 0xff93abad, 546.0f, 548.0f },
        { "DRAG TO SHORTEN / REOPEN", 10.0f, 0xff91a9ac, 234.0f, 526.0f },
        { "FILTER / 12 dB", 11.0f, 0xffa8d5ff, 34.0f, 36.0f },
        { "RESONANCE", 11.0f, 0xffa8d5ff, 271.0f, 364.0f },
        { "STEREO ROOM", 11.0f, 0xffa8d5ff, 400.0f, 402.0f },
        { "TIME", 11.0f, 0xffa8d5ff, 505.0f, 601.0f },
        { "TONE", 11.0f, 0xffa8d5ff, 612.0f, 708.0f },
        { "LIVE CAPTURE / v0.5.0", 10.0f, 0xff8da5a6, 32.0f, 34.0f },
        { "0 ms", 11.0f, 0xff9de5d7, 546.0f, 548.0f },
    };
    for (const auto& c : cases)
    {
        const auto glyphs = background->find (c.text);
        // Ends the test when the text was not drawn, because `front()` on an empty vector is
        // undefined.
        ASSERT_FALSE (glyphs.empty()) << c.text;
        // The recorded height is that of the font as set, before the window's scale applies: 12
        // stays 12 at 125% and does not become 15. The first glyph stands for the whole run.
        EXPECT_EQ (glyphs.front().fontHeight, c.height) << c.text;
        EXPECT_TRUE (glyphs.front().bold) << c.text << ": every font is bold";
        EXPECT_EQ (glyphs.front().colour, juce::Colour (c.colour)) << c.text;
        EXPECT_GE (glyphs.front().position.x, c.left) << c.text;
        EXPECT_LE (glyphs.front().position.x, c.right) << c.text;
    }

    // The status line is centred on x = 215 + 518 / 2.
    const auto status = frame->find ("Play audio, then CAPTURE / click again to RELEASE");
    ASSERT_FALSE (status.empty());
    EXPECT_EQ (status.front().fontHeight, 12.0f);
    // The expected centre is 474. The average uses the left origins of the first and last glyphs,
    // so it falls short of the true centre by about half the last glyph's width; the tolerance of
    // 8 covers that.
    EXPECT_NEAR ((status.front().position.x + status.back().position.x) / 2.0f, 215.0f + 518.0f / 2.0f, 8.0f);
}
} // namespace
