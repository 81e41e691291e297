#include "../tests/editor/RepaintRecorder.h"
#include "editor/TarvEditor.h"

#include <benchmark/benchmark.h>

// The editor's cost on the host's message thread: one full repaint at a UI
// scale (percent), of the editor's own layer and of the whole window with
// every control, and the 24 Hz refresh of an open window that nothing moves,
// with whatever it repaints, as a share of one core.
namespace
{
constexpr double refreshesPerSecond = 24.0;

struct EditorAtScale
{
    EditorAtScale (int percent, float loopMs)
    {
        processor.setUiScale (static_cast<float> (percent) / 100.0f);
        processor.publish (loopMs, processor.publishedTempo());
        editor = std::make_unique<TarvEditor> (processor);
        editor->setSize (juce::roundToInt (760 * percent / 100.0), juce::roundToInt (700 * percent / 100.0));
        editor->timerCallback();
    }

    juce::Image windowImage() const
    {
        return juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true,
                            juce::SoftwareImageType());
    }

    TarvProcessor processor;
    std::unique_ptr<TarvEditor> editor;
};

/** The benchmark's time per iteration in ms, as a counter the summary reads. */
benchmark::Counter msPerIteration()
{
    return { 1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert };
}

void editorPaint (benchmark::State& state)
{
    EditorAtScale e (static_cast<int> (state.range (0)), 500.0f); // a playing loop: the status line shows it
    auto image = e.windowImage();

    for (auto _ : state)
    {
        juce::Graphics g (image);
        e.editor->paint (g);
        benchmark::ClobberMemory();
    }
    state.counters["ms_per_frame"] = msPerIteration();
}

void editorFullFrame (benchmark::State& state)
{
    EditorAtScale e (static_cast<int> (state.range (0)), 500.0f);
    auto image = e.windowImage();

    for (auto _ : state)
    {
        juce::Graphics g (image);
        e.editor->paintEntireComponent (g, true);
        benchmark::ClobberMemory();
    }
    state.counters["ms_per_frame"] = msPerIteration();
}

/** An open window with no automation, loop or no loop: each iteration is one
    refresh tick plus painting whatever it asked to repaint, as the host's
    window would on its next frame. */
void editorIdle (benchmark::State& state)
{
    EditorAtScale e (100, static_cast<float> (state.range (0)));
    RepaintRecorder window (*e.editor);
    auto image = e.windowImage();
    window.paintRequested (image);

    std::int64_t frames = 0;
    for (auto _ : state)
    {
        e.editor->timerCallback();
        frames += window.paintRequested (image) ? 1 : 0;
        benchmark::ClobberMemory();
    }
    // CPU time per tick x 24 ticks a second, in percent of one core.
    state.counters["core_percent"] =
        benchmark::Counter (1.0 / (refreshesPerSecond * 100.0),
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["frames_painted"] = static_cast<double> (frames);
}
} // namespace

BENCHMARK (editorPaint)->Arg (100)->Arg (125)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorFullFrame)->Arg (100)->Arg (125)->Unit (benchmark::kMicrosecond);
BENCHMARK (editorIdle)->ArgName ("loopMs")->Arg (0)->Arg (480)->Unit (benchmark::kMicrosecond);
