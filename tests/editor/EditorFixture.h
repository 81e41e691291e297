#pragma once

#include "RecordingContext.h"
#include "editor/TarvEditor.h"

#include <gtest/gtest.h>

#include <memory>

/** A processor with its editor, as a host shows it. The editor's timer never
    fires here (no message loop runs), so tests call `tick` for a refresh. */
class EditorFixture : public testing::Test
{
protected:
    TarvProcessor processor;
    std::unique_ptr<TarvEditor> editor;

    void openEditor() { editor = std::make_unique<TarvEditor> (processor); }

    void SetUp() override { openEditor(); }

    void tick() { editor->timerCallback(); }

    juce::RangedAudioParameter& parameter (const char* id) { return *processor.parameterState().getParameter (id); }

    /** Host automation: a plain value sent through the parameter as a host sends it. */
    void automate (const char* id, float plainValue)
    {
        auto& p = parameter (id);
        p.setValueNotifyingHost (p.convertTo0to1 (plainValue));
    }

    float plain (const char* id) { return processor.parameterState().getRawParameterValue (id)->load(); }

    /** Paints only the editor's own layer (no children) into a fresh image. */
    juce::Image paintEditor (std::unique_ptr<RecordingContext>* recording = nullptr)
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        auto context = std::make_unique<RecordingContext> (image);
        {
            juce::Graphics g (*context);
            editor->paint (g);
        }
        if (recording != nullptr)
            *recording = std::move (context);
        return image;
    }
};

/** Colours are compared per channel; antialiasing and gradients are allowed `tolerance`. */
inline testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    const auto near = [tolerance] (juce::uint8 a, juce::uint8 b) { return std::abs (int (a) - int (b)) <= tolerance; };
    if (near (actual.getRed(), expected.getRed()) && near (actual.getGreen(), expected.getGreen())
        && near (actual.getBlue(), expected.getBlue()) && near (actual.getAlpha(), expected.getAlpha()))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got " << actual.toDisplayString (true) << ", expected "
                                       << expected.toDisplayString (true);
}
