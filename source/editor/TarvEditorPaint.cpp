/*
 * Draws the window and runs its timed refresh. Each tick gathers the current values into a frame,
 * marks the areas where it differs from shownReadouts and stores it there, and a later paint draws
 * that stored frame.
 */
#include "TarvEditor.h"

#include "WindowScale.h"

// Painting and the 24 Hz refresh. The refresh repaints only the readouts
// whose frame changed, so an idle window costs one comparison per tick.

void TarvEditor::paint (juce::Graphics& g)
{
    // Drawn before the transform is added, because the background takes the window's size, while
    // the readouts are in design units.
    background.draw (g, getWidth(), getHeight());
    g.addTransform (juce::AffineTransform::scale (tarv::window::scaleForSize (getWidth(), getHeight())));
    tarv::readouts::paint (g, shownReadouts);
}

tarv::readouts::Frame TarvEditor::currentReadouts() const
{
    tarv::readouts::Inputs inputs;
    inputs.decayPercent = decay.control.getValue();
    inputs.tightenPercent = tighten.control.getValue();
    inputs.manual = manual.control.getToggleState();
    inputs.initialLengthIndex = initialLength.getIndex();
    inputs.minimumLengthIndex = minimumLength.getIndex();
    inputs.loopMs = processor.publishedLoopMs();
    inputs.tempo = processor.publishedTempo();
    return tarv::readouts::frameFor (inputs);
}

void TarvEditor::showReadouts (const tarv::readouts::Frame& next)
{
    const auto toWindow = juce::AffineTransform::scale (tarv::window::scaleForSize (getWidth(), getHeight()));
    // Rounds outward so that no partly covered pixel is missed: at scale 1.25 a top edge of 89
    // lands on 111.25 and the repaint starts at 111.
    for (const auto& area : tarv::readouts::changedAreas (shownReadouts, next))
        repaint (area.toFloat().transformedBy (toWindow).getSmallestIntegerContainer());
    // repaint() only marks areas, so the new frame is in place before they are painted.
    shownReadouts = next;
}

void TarvEditor::timerCallback()
{
    followDecayWithTailShape();
    refreshCaptureText();

    const bool manualMode = manual.control.getToggleState();
    tighten.control.setEnabled (manualMode);
    mainSliders.front().control.setEnabled (! manualMode); // "sweep": the automatic shortening

    showReadouts (currentReadouts());
}
