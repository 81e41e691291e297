#pragma once

#include "../processor/TarvProcessor.h"
#include "AttachedControls.h"
#include "EditorBackground.h"
#include "Readouts.h"
#include "ScaledChildren.h"
#include "TarvLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

/** The plug-in's window. Every child keeps its rectangle in the 760 x 700
    design space (EditorLayout.h) and is shown through one scale transform;
    painting uses the same scale. A 24 Hz timer keeps the tail-shape box, the
    capture button's text and the enabled controls in step with the
    parameters, and repaints only the readouts whose text or curve changed;
    the controls repaint themselves when their values move.

    Every control bound to a parameter can be found by that parameter's ID:
    the two large knobs, the filter and room details and the filter box carry
    it as their component ID (the look tells the two large knobs apart by
    it); the buttons, the loop boxes and the main sliders, which have no
    component ID, carry it as their name.
    Each bound control is one part (AttachedControls.h) that holds the
    control, its caption and its attachment. */
class TarvEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit TarvEditor (TarvProcessor&);
    ~TarvEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    TarvProcessor& processor;
    TarvLookAndFeel look;

    // Back to front, as the children are added.
    tarv::controls::AttachedButton<juce::TextButton> capture;
    tarv::controls::AttachedSlider tighten, decay;
    juce::ComboBox tailPresetBox;
    tarv::controls::AttachedChoice filterMode;
    std::array<tarv::controls::AttachedSlider, 3> detailSliders; // "resonance", "roomTime", "roomTone"
    tarv::controls::AttachedButton<juce::ToggleButton> manual, host;
    std::array<tarv::controls::AttachedChoice, 2> loopLengths;  // "start", "end"
    std::array<tarv::controls::AttachedSlider, 11> mainSliders; // "sweep" first
    juce::ComboBox uiSizeBox;
    juce::TooltipWindow tooltipWindow { this, 500 };
    ScaledChildren scaledChildren;

    juce::AudioParameterChoice& initialLength;
    juce::AudioParameterChoice& minimumLength;
    EditorBackground background;
    tarv::readouts::Frame shownReadouts; // what the window shows, as of the last refresh

    /** Resizable between the scale range's sizes at the design aspect, opened
        at the stored scale as far as the display allows. */
    void openResizable (float storedScale);
    void applyTailPreset();
    void applyUiSizeChoice();
    void refreshCaptureText();
    void followDecayWithTailShape();
    tarv::readouts::Frame currentReadouts() const;
    void showReadouts (const tarv::readouts::Frame& next);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvEditor)
};
