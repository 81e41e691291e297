#include "TarvEditor.h"

#include "DisplayMaths.h"
#include "ValueText.h"
#include "WindowScale.h"

namespace
{
namespace colours
{
const juce::Colour backgroundTop { 0xff1b2b30 };
const juce::Colour backgroundBottom { 0xff090f17 };
const juce::Colour panelFill { 0xff152229 };
const juce::Colour panelOutline { 0xff2c424a };
const juce::Colour maker { 0xff8da5a6 };
const juce::Colour title { 0xffeff7f6 };
const juce::Colour accent { 0xff9de5d7 };
const juce::Colour scaleWords { 0xff93abad };
const juce::Colour envelopeBackground { 0xff0b171e };
const juce::Colour envelopeGrid { 0xff233b45 };
const juce::Colour envelopeArea { 0x289de5d7 };
const juce::Colour hint { 0xff91a9ac };
const juce::Colour sectionHeading { 0xffa8d5ff };
} // namespace colours

void drawPanel (juce::Graphics& g, float x, float y, float w, float h)
{
    g.setColour (colours::panelFill);
    g.fillRoundedRectangle (x, y, w, h, 12.0f);
    g.setColour (colours::panelOutline);
    g.drawRoundedRectangle (x, y, w, h, 12.0f, 1.0f);
}

void drawText (juce::Graphics& g, const juce::String& text, int x, int y, int w, int h, juce::Colour colour,
               juce::Justification justification)
{
    g.setColour (colour);
    g.drawText (text, x, y, w, h, justification, true);
}

void boldFont (juce::Graphics& g, float height) { g.setFont (juce::Font (height, juce::Font::bold)); }

int choiceIndex (std::atomic<float>* raw) { return juce::jlimit (0, 7, static_cast<int> (raw->load())); }

/** One repeat's envelope over the display, from y = 280 down toward the baseline. */
void drawEnvelope (juce::Graphics& g, double decayPercent)
{
    using namespace tarv::display;

    g.setColour (colours::envelopeBackground);
    g.fillRoundedRectangle (544.0f, 273.0f, 174.0f, 68.0f, 6.0f);

    g.setColour (colours::envelopeGrid);
    for (int x : { 589, 630, 671 })
        g.drawVerticalLine (x, 277.0f, 337.0f);

    const float rate = envelopeDrawRate (decayPercent);
    juce::Path curve;
    curve.preallocateSpace (3 * envelopePoints);
    curve.startNewSubPath (envelopeLeft, envelopeY (0, rate));
    for (int i = 1; i < envelopePoints; ++i)
        curve.lineTo (envelopeLeft + static_cast<float> (i), envelopeY (i, rate));

    juce::Path area (curve);
    area.lineTo (envelopeRight, envelopeBaseline);
    area.lineTo (envelopeLeft, envelopeBaseline);
    area.closeSubPath();
    g.setColour (colours::envelopeArea);
    g.fillPath (area);

    g.setColour (colours::accent);
    g.strokePath (curve, juce::PathStrokeType (2.4f));
}
} // namespace

void TarvEditor::paint (juce::Graphics& g)
{
    using juce::Justification;

    g.setGradientFill (juce::ColourGradient (colours::backgroundTop, 0.0f, 0.0f, colours::backgroundBottom,
                                             static_cast<float> (getWidth()), static_cast<float> (getHeight()), false));
    g.fillAll();

    g.addTransform (juce::AffineTransform::scale (tarv::window::scaleForSize (getWidth(), getHeight())));

    drawPanel (g, 20.0f, 86.0f, 720.0f, 312.0f);
    drawPanel (g, 20.0f, 400.0f, 720.0f, 87.0f);
    drawPanel (g, 20.0f, 493.0f, 354.0f, 115.0f);
    drawPanel (g, 386.0f, 493.0f, 354.0f, 115.0f);
    drawPanel (g, 20.0f, 614.0f, 720.0f, 61.0f);

    const double decay = decaySlider.getValue();
    const float loopMs = processor.publishedLoopMs();
    const float tempo = processor.publishedTempo();
    const double lengthMs = tarv::display::displayLengthMs (
        loopMs, tempo, choiceIndex (processor.rawValues[static_cast<std::size_t> (tarv::Param::initialLength)]),
        choiceIndex (processor.rawValues[static_cast<std::size_t> (tarv::Param::minimumLength)]), tightenSlider.getValue());

    boldFont (g, 12.0f);
    drawText (g, "ARDYX / PERFORMANCE FX", 32, 22, 490, 22, colours::maker, Justification::left);
    boldFont (g, 52.0f);
    drawText (g, "TARV", 30, 46, 250, 62, colours::title, Justification::left);
    g.setFont (14.0f);
    drawText (g, "CAPTURE / SHAPE / PERFORM", 300, 50, 307, 24, colours::accent, Justification::right);

    boldFont (g, 12.0f);
    drawText (g, manualButton.getToggleState() ? "TIGHTEN / LOOP SPEED" : "TIGHTEN / AUTO SWEEP", 245, 90, 270, 22,
              colours::accent, Justification::centred);
    drawText (g, "DECAY / TAIL", 28, 196, 174, 22, colours::accent, Justification::centred);
    drawText (g, tarv::text::tailReadout (decay, lengthMs), 28, 325, 174, 20, colours::accent, Justification::centred);
    g.setFont (10.0f);
    drawText (g, "SHORTER                 LONGER", 36, 375, 156, 16, colours::scaleWords, Justification::centred);
    boldFont (g, 11.0f);
    drawText (g, "ONE REPEAT / TAIL", 546, 249, 174, 20, colours::scaleWords, Justification::left);

    drawEnvelope (g, decay);

    g.setFont (11.0f);
    drawText (g, "0 ms", 546, 345, 64, 18, colours::accent, Justification::left);
    drawText (g, tarv::text::lengthMs (lengthMs), 638, 345, 82, 18, colours::accent, Justification::right);
    g.setFont (10.0f);
    drawText (g, "DRAG TO SHORTEN / REOPEN", 234, 313, 292, 17, colours::hint, Justification::centred);
    g.setFont (12.0f);
    drawText (g, tarv::text::status (loopMs, lengthMs, tempo), 215, 376, 518, 20, colours::hint, Justification::centred);

    boldFont (g, 11.0f);
    drawText (g, "FILTER / 12 dB", 34, 495, 180, 18, colours::sectionHeading, Justification::left);
    drawText (g, "RESONANCE", 271, 513, 93, 18, colours::sectionHeading, Justification::centred);
    drawText (g, "STEREO ROOM", 400, 495, 240, 18, colours::sectionHeading, Justification::left);
    drawText (g, "TIME", 505, 513, 96, 18, colours::sectionHeading, Justification::centred);
    drawText (g, "TONE", 612, 513, 96, 18, colours::sectionHeading, Justification::centred);
    g.setFont (10.0f);
    drawText (g, "LIVE CAPTURE / v0.5.0", 32, 679, 390, 18, colours::maker, Justification::left);
}
