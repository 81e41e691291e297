#pragma once

#include "RecordingContext.h"
#include "editor/EditorBackground.h"
#include "editor/TarvEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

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

    /** The editor's child carrying `id`: its component ID, or its name where
        it has no component ID. Throws (a test failure) when there is none. */
    template <typename Control>
    Control& control (const juce::String& id)
    {
        auto* found = editor->findChildWithID (id);
        for (auto* child : editor->getChildren())
            if (found == nullptr && child->getComponentID().isEmpty() && child->getName() == id)
                found = child;
        if (auto* typed = dynamic_cast<Control*> (found))
            return *typed;
        throw std::runtime_error ("the editor has no such control: " + id.toStdString());
    }

    juce::Slider& slider (const juce::String& id) { return control<juce::Slider> (id); }
    juce::ComboBox& box (const juce::String& id) { return control<juce::ComboBox> (id); }
    juce::Button& button (const juce::String& id) { return control<juce::Button> (id); }

    /** The editor's own labels (not the sliders' text boxes), back to front. */
    std::vector<juce::Label*> captions()
    {
        std::vector<juce::Label*> result;
        for (auto* child : editor->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                result.push_back (label);
        return result;
    }

    juce::Label& caption (const juce::String& text)
    {
        for (auto* label : captions())
            if (label->getText() == text)
                return *label;
        throw std::runtime_error ("no caption " + text.toStdString());
    }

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

    /** Paints the editor's static background straight into a recording, as
        the cached image gets it. */
    std::unique_ptr<RecordingContext> recordBackground()
    {
        juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true, juce::SoftwareImageType());
        auto context = std::make_unique<RecordingContext> (image);
        juce::Graphics g (*context);
        EditorBackground::paint (g, editor->getWidth(), editor->getHeight());
        return context;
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
