#include "editor/TarvEditor.h"

#include <benchmark/benchmark.h>

// The editor repaints 24 times a second. These measure one frame at the
// given UI scale (percent): the editor's own painting, and the whole window
// with every control as the host's repaint would draw it.
namespace
{
struct EditorAtScale
{
    explicit EditorAtScale (int percent)
    {
        processor.setUiScale (static_cast<float> (percent) / 100.0f);
        processor.publish (500.0f, processor.publishedTempo()); // a playing loop: the status line shows it
        editor = std::make_unique<TarvEditor> (processor);
        editor->setSize (juce::roundToInt (760 * percent / 100.0), juce::roundToInt (700 * percent / 100.0));
        editor->timerCallback();
    }

    TarvProcessor processor;
    std::unique_ptr<TarvEditor> editor;
};

void editorPaint (benchmark::State& state)
{
    EditorAtScale e (static_cast<int> (state.range (0)));
    juce::Image image (juce::Image::ARGB, e.editor->getWidth(), e.editor->getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        e.editor->paint (g);
        benchmark::ClobberMemory();
    }
}

void editorFullFrame (benchmark::State& state)
{
    EditorAtScale e (static_cast<int> (state.range (0)));
    juce::Image image (juce::Image::ARGB, e.editor->getWidth(), e.editor->getHeight(), true, juce::SoftwareImageType());

    for (auto _ : state)
    {
        juce::Graphics g (image);
        e.editor->paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (editorPaint)->Arg (100)->Arg (125)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorFullFrame)->Arg (100)->Arg (125)->Unit (benchmark::kMicrosecond);
