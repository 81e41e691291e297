#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** A software renderer that also notes every glyph and every fill colour it
    is given, so a test can ask which text was drawn where, in which font and
    colour, while the image still gets the real pixels.

    On Linux JUCE's FreeType typefaces number their glyphs by Unicode code
    point, so the glyph numbers spell the text back. Whitespace is never drawn
    and so never recorded. */
class RecordingContext : public juce::LowLevelGraphicsSoftwareRenderer
{
public:
    struct Glyph
    {
        juce::juce_wchar character;
        juce::Point<float> position; // baseline origin in the caller's coordinates
        float fontHeight;
        bool bold;
        juce::Colour colour;
    };

    explicit RecordingContext (const juce::Image& image) : juce::LowLevelGraphicsSoftwareRenderer (image) {}

    void setFont (const juce::Font& font) override
    {
        currentFont = font;
        juce::LowLevelGraphicsSoftwareRenderer::setFont (font);
    }

    void setFill (const juce::FillType& fill) override
    {
        currentFill = fill;
        if (fill.isColour())
            fillColours.push_back (fill.colour);
        juce::LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void drawGlyph (int glyphNumber, const juce::AffineTransform& transform) override
    {
        glyphs.push_back ({ static_cast<juce::juce_wchar> (glyphNumber),
                            { transform.getTranslationX(), transform.getTranslationY() },
                            currentFont.getHeight(),
                            currentFont.isBold(),
                            currentFill.colour });
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph (glyphNumber, transform);
    }

    /** The glyphs of the first place where `text` (spaces ignored) was drawn
        as one consecutive run; empty when it was not drawn. */
    std::vector<Glyph> find (const juce::String& text) const
    {
        const auto wanted = text.removeCharacters (" ");
        const auto length = static_cast<std::size_t> (wanted.length());

        for (std::size_t start = 0; length > 0 && start + length <= glyphs.size(); ++start)
        {
            bool matches = true;
            for (std::size_t i = 0; i < length && matches; ++i)
                matches = glyphs[start + i].character == wanted[static_cast<int> (i)];

            if (matches)
                return { glyphs.begin() + static_cast<std::ptrdiff_t> (start),
                         glyphs.begin() + static_cast<std::ptrdiff_t> (start + length) };
        }
        return {};
    }

    bool drewText (const juce::String& text) const { return ! find (text).empty(); }

    bool usedColour (juce::Colour colour) const
    {
        for (const auto& c : fillColours)
            if (c == colour)
                return true;
        return false;
    }

    std::vector<Glyph> glyphs;
    std::vector<juce::Colour> fillColours;

private:
    juce::Font currentFont;
    juce::FillType currentFill;
};
