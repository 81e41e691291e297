#pragma once

#include "../processor/TarvProcessor.h"
#include "EditorBackground.h"
#include "Readouts.h"
#include "TarvLookAndFeel.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <memory>

/** The plug-in's window. Every child keeps its rectangle in the 760 x 700
    design space and is shown through one scale transform; painting uses the
    same scale. A 24 Hz timer keeps the tail-shape box, the capture button's
    text and the enabled controls in step with the parameters, and repaints
    only the readouts whose text or curve changed; the controls repaint
    themselves when their values move.

    Every control bound to a parameter can be found by that parameter's ID:
    the knobs and the filter and room details carry it as their component ID
    (the look tells the two large knobs apart by it); the buttons, the loop
    boxes and the main sliders, which have no component ID, carry it as
    their name.

    Members are declared so that each attachment comes after the control it
    drives, and is therefore destroyed first. */
class TarvEditor : public juce::AudioProcessorEditor, public juce::Timer
{
public:
    explicit TarvEditor (TarvProcessor&);
    ~TarvEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using ComboBoxAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;

    /** Main slider order: "sweep", "mix", "crush", "output", "tempo", "cutoff",
        "drive", "chorus", "phaser", "delay", "room". */
    static constexpr int numMainSliders = 11;
    static constexpr int numLabels = 13;

    TarvProcessor& processor;
    TarvLookAndFeel look;

    juce::TextButton captureButton;
    juce::ToggleButton hostButton;
    juce::ComboBox uiSizeBox;
    juce::ComboBox tailPresetBox;
    juce::ComboBox filterModeBox;
    std::array<juce::Slider, 3> detailSliders; // "resonance", "roomTime", "roomTone"
    std::array<std::unique_ptr<SliderAttachment>, 3> detailAttachments;
    std::unique_ptr<ComboBoxAttachment> filterModeAttachment;
    juce::ToggleButton manualButton;
    juce::Slider tightenSlider;
    juce::Slider decaySlider;
    std::array<juce::ComboBox, 2> loopBoxes; // "start", "end"
    std::array<juce::Slider, numMainSliders> mainSliders;
    std::array<juce::Label, numLabels> labels; // loop box captions, then one per main slider
    std::unique_ptr<ButtonAttachment> captureAttachment;
    std::unique_ptr<ButtonAttachment> hostAttachment;
    std::unique_ptr<ButtonAttachment> manualAttachment;
    std::unique_ptr<SliderAttachment> tightenAttachment;
    std::unique_ptr<SliderAttachment> decayAttachment;
    std::array<std::unique_ptr<ComboBoxAttachment>, 2> loopBoxAttachments;
    std::array<std::unique_ptr<SliderAttachment>, numMainSliders> mainSliderAttachments;
    juce::TooltipWindow tooltipWindow { this, 500 };

    juce::AudioParameterChoice& initialLength;
    juce::AudioParameterChoice& minimumLength;
    EditorBackground background;
    tarv::readouts::Frame shownReadouts; // what the window shows, as of the last refresh

    void applyTailPreset();
    void applyUiSizeChoice();
    void refreshCaptureText();
    void followDecayWithTailShape();
    tarv::readouts::Frame currentReadouts() const;
    void showReadouts (const tarv::readouts::Frame& next);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvEditor)
};
