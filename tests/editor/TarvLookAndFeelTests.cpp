/*
 * Draws knobs and buttons through TarvLookAndFeel into off-screen software images and checks the
 * outcome in two ways: by reading pixels back, and by asking a RecordingContext which colours,
 * text and font heights were used. A small wrapper puts a component into a known state, the look
 * draws it at a fixed size, and the expected pixels follow from that geometry. The tests share
 * constants and helpers but no live objects, so nothing carries over between them. The last two
 * check the colour table and that the machine has a bold face to draw with.
 */
#include "RecordingContext.h"
#include "editor/TarvLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const juce::Colour accentGreen { 0xffb4f76c };
const juce::Colour disabledArc { 0xff586d5f };
const juce::Colour glow { 0x20b4f76c };

struct Knob
{
    // The component ID tells the look which knob it draws. The range must come before the value: a
    // slider clips a value to its current range, and a new one runs from 0 to 10, so 100 set first
    // would be stored as 10. The 0.01 step keeps 99.95 and 99.96 apart.
    Knob (const char* id, double value)
    {
        slider.setComponentID (id);
        slider.setRange (0.0, 100.0, 0.01);
        slider.setValue (value, juce::dontSendNotification);
    }
    juce::Slider slider;
};

TEST (TarvLookAndFeel, CentreTextOfTheLargeKnobs)
{
    struct Case
    {
        const char* id;
        double value;
        const char* expected;
    };
    const Case cases[] {
        { "decay", 100.0, "FULL" }, { "decay", 99.96, "FULL" }, { "decay", 99.95, "100%" },   // "FULL" only above 99.95
        { "decay", 35.0, "35%" },   { "decay", 0.0, "0%" },     { "tighten", 100.0, "100%" }, // never "FULL"
        { "tighten", 12.6, "13%" }, { "resonance", 100.0, "" }, // only the two large knobs have a readout
        { "", 50.0, "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (TarvLookAndFeel::knobCentreText (Knob (c.id, c.value).slider), c.expected) << c.id << " " << c.value;
}

// Returns the context so that the caller can ask what was drawn after the Graphics, which merely
// refers to it, is gone. The position is passed apart from the slider's value, so the dot can be
// moved without changing the slider.
std::unique_ptr<RecordingContext> drawKnob (TarvLookAndFeel& look, juce::Slider& slider, juce::Image& image,
                                            float position)
{
    auto context = std::make_unique<RecordingContext> (image);
    juce::Graphics g (*context);
    // The sweep of 1.6 pi, 288 degrees, is centred on 2 pi, which points straight up: position 0.5
    // gives 1.2 pi + 0.8 pi = 2 pi.
    const float start = juce::MathConstants<float>::pi * 1.2f;
    const float end = juce::MathConstants<float>::pi * 2.8f;
    look.drawRotarySlider (g, 0, 0, image.getWidth(), image.getHeight(), position, start, end, slider);
    return context;
}

TEST (TarvLookAndFeel, DisabledKnobShowsAGreyArcWithoutGlow)
{
    TarvLookAndFeel look;
    Knob knob ("tighten", 100.0);
    // A 218-pixel area gives a 200-pixel knob; the arc of radius 92 sweeps the top
    // of the knob at angle 0, so (109, 109 - 92) lies on a full-range value arc.
    for (const bool enabled : { true, false })
    {
        knob.slider.setEnabled (enabled);
        juce::Image image (juce::Image::ARGB, 218, 218, true, juce::SoftwareImageType());
        const auto frame = drawKnob (look, knob.slider, image, 1.0f);

        EXPECT_EQ (frame->usedColour (accentGreen), enabled);
        EXPECT_EQ (frame->usedColour (glow), enabled);
        EXPECT_EQ (frame->usedColour (disabledArc), ! enabled);
        // Row 109 - 92 = 17. The accent's green is 0xf7, 247, so the bound of 0xe0, 224, allows a
        // slight shift, while the disabled arc's 0x6d, 109, would fail it.
        const auto arcPixel = image.getPixelAt (109, 109 - 92);
        EXPECT_EQ (arcPixel.getAlpha(), 255);
        if (enabled)
            EXPECT_GT (arcPixel.getGreen(), 0xe0) << "accent green";
        else
            EXPECT_EQ (arcPixel, disabledArc);

        // The centre text is the same either way: 0.19 of the knob size.
        const auto text = frame->find ("100%");
        ASSERT_FALSE (text.empty());
        EXPECT_FLOAT_EQ (text.front().fontHeight, 0.19f * 200.0f);
        EXPECT_EQ (text.front().colour, juce::Colour (0xffeef8ef));
    }
}

TEST (TarvLookAndFeel, PointerDotFollowsThePosition)
{
    TarvLookAndFeel look;
    Knob knob ("resonance", 0.0);
    // 200-pixel knob centred at (109, 109); the dot sits 60 pixels out in the
    // direction of the angle, 0 pointing up, clockwise.
    const juce::Colour dot { 0xffe7f7e8 };
    const float start = juce::MathConstants<float>::pi * 1.2f;
    const float end = juce::MathConstants<float>::pi * 2.8f;
    for (const float position : { 0.0f, 1.0f })
    {
        juce::Image image (juce::Image::ARGB, 218, 218, true, juce::SoftwareImageType());
        drawKnob (look, knob.slider, image, position);
        // At position 0 the angle is 1.2 pi, with sine -0.588 and cosine -0.809, so the pixel is
        // (109 - 35.3, 109 + 48.5), rounded to (74, 158). Position 1 mirrors it to (144, 158).
        const float angle = start + position * (end - start);
        const int x = juce::roundToInt (109.0f + 60.0f * std::sin (angle));
        const int y = juce::roundToInt (109.0f - 60.0f * std::cos (angle));
        EXPECT_EQ (image.getPixelAt (x, y), dot) << position;
    }
}

struct Button
{
    Button (int height, bool on)
    {
        button.setButtonText ("CAPTURE");
        button.setSize (220, height);
        button.setToggleState (on, juce::dontSendNotification);
    }
    juce::TextButton button;
};

TEST (TarvLookAndFeel, ButtonTextGrowsAbove80Pixels)
{
    TarvLookAndFeel look;
    // Spelling out the first std::pair fixes the list's element type, and the plain braces after
    // it convert to that. 80 and 81 pin the limit: the height jumps from 14 to 36 within one
    // pixel.
    for (const auto& [height, fontHeight] : { std::pair { 38, 14.0f }, { 80, 14.0f }, { 81, 36.0f }, { 120, 36.0f } })
    {
        Button b (height, false);
        juce::Image image (juce::Image::ARGB, 220, height, true, juce::SoftwareImageType());
        RecordingContext context (image);
        juce::Graphics g (context);
        look.drawButtonText (g, b.button, false, false);

        const auto text = context.find ("CAPTURE");
        ASSERT_FALSE (text.empty()) << height;
        EXPECT_EQ (text.front().fontHeight, fontHeight) << height;
        EXPECT_TRUE (text.front().bold);
    }
}

TEST (TarvLookAndFeel, ButtonTextColourFollowsTheToggleState)
{
    TarvLookAndFeel look;
    for (const bool on : { false, true })
    {
        Button b (38, on);
        juce::Image image (juce::Image::ARGB, 220, 38, true, juce::SoftwareImageType());
        RecordingContext context (image);
        juce::Graphics g (context);
        look.drawButtonText (g, b.button, false, false);
        ASSERT_FALSE (context.glyphs.empty());
        EXPECT_EQ (context.glyphs.front().colour, on ? juce::Colour (0xff10221a) : accentGreen) << on;
    }
}

TEST (TarvLookAndFeel, ButtonBodyFill)
{
    struct Case
    {
        bool on, highlighted, down;
        juce::uint32 fill;
    };
    const Case cases[] {
        { true, false, false, 0xffb4f76c },  { true, true, true, 0xffb4f76c }, { false, true, false, 0xff344b3d },
        { false, false, true, 0xff22382e }, // down but not highlighted: down plays no part
        { false, false, false, 0xff22382e },
    };
    TarvLookAndFeel look;
    for (const auto& c : cases)
    {
        Button b (38, c.on);
        juce::Image image (juce::Image::ARGB, 220, 38, true, juce::SoftwareImageType());
        {
            juce::Graphics g (image);
            // None of the expected fills is red, so the checks below also show that the colour
            // passed in is ignored.
            look.drawButtonBackground (g, b.button, juce::Colours::red, c.highlighted, c.down);
        }
        // (110, 19) is the centre of the 220 x 38 button. The second case is on, highlighted and
        // down together and still expects the accent fill, so the toggle state wins over the
        // mouse.
        EXPECT_EQ (image.getPixelAt (110, 19), juce::Colour (c.fill)) << c.on << c.highlighted << c.down;
        EXPECT_EQ (image.getPixelAt (110, 0).getAlpha(), 0) << "the body is inset by 2 pixels";
        EXPECT_GT (image.getPixelAt (110, 2).getGreen(), 0xc0) << "outline in the accent green";
    }
}

TEST (TarvLookAndFeel, ColourScheme)
{
    TarvLookAndFeel look;
    const std::pair<int, juce::uint32> scheme[] {
        { juce::Slider::rotarySliderFillColourId, 0xffb4f76c },
        { juce::Slider::thumbColourId, 0xffb4f76c },
        { juce::Slider::trackColourId, 0xff9de5d7 },
        { juce::Slider::backgroundColourId, 0xff293e46 },
        { juce::Slider::rotarySliderOutlineColourId, 0xff30383b },
        { juce::Slider::textBoxTextColourId, 0xffedf5ee },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::ComboBox::backgroundColourId, 0xff202b2d },
        { juce::ComboBox::outlineColourId, 0xff394746 },
    };
    for (const auto& [id, colour] : scheme)
        EXPECT_EQ (look.findColour (id), juce::Colour (colour)) << std::hex << id;
}

TEST (Fonts, DefaultBoldTypefaceHasGlyphs)
{
    // Every text is drawn in the default sans-serif face, bold; a machine
    // without a usable font would draw nothing at all.
    const juce::Font font (12.0f, juce::Font::bold);
    const auto typeface = font.getTypefacePtr();
    ASSERT_NE (typeface, nullptr);
    EXPECT_TRUE (typeface->getName().isNotEmpty());
    EXPECT_TRUE (typeface->getStyle().containsIgnoreCase ("Bold")) << typeface->getStyle();

    juce::Path outline;
    typeface->getOutlineForGlyph ('T', outline);
    EXPECT_FALSE (outline.isEmpty());
    // At height 12 four bold capitals are wider than the font is high; a face without usable
    // widths would fall short.
    EXPECT_GT (font.getStringWidthFloat ("TARV"), 12.0f);
}
} // namespace
