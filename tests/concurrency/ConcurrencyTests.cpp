// The processor's two threads at work at once. Run by the ThreadSanitizer
// build (label "tsan"), where any unsynchronised access between them is
// reported; in the other builds the same test checks that audio keeps
// flowing, finite, while the message thread works.

#include "editor/TarvEditor.h"
#include "processor/TarvProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>

namespace
{
using namespace std::chrono_literals;

/** A host play head whose tempo the audio thread changes between blocks,
    as a host's tempo track does. Read and written on the audio thread only. */
class ChangingTempo : public juce::AudioPlayHead
{
public:
    double bpm = 120.0;
    bool reportTempo = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        if (reportTempo)
            info.setBpm (bpm);
        info.setIsPlaying (true);
        return info;
    }
};

/** The host's audio thread: blocks of changing sizes of a changing input,
    the tempo moving every block. */
class AudioThread
{
public:
    AudioThread (TarvProcessor& p, ChangingTempo& t) : processor (p), tempo (t)
    {
        thread = std::thread ([this] { run(); });
    }

    ~AudioThread() { stop(); }

    void stop()
    {
        stopping.store (true);
        if (thread.joinable())
            thread.join();
    }

    std::atomic<long> blocks { 0 };
    std::atomic<long> nonFinite { 0 };

private:
    void run()
    {
        std::mt19937 random (7);
        juce::AudioBuffer<float> buffer (2, 2048);
        juce::MidiBuffer midi;
        const int sizes[] { 0, 1, 64, 333, 2048 };
        long frame = 0;

        while (! stopping.load())
        {
            const int n = sizes[random() % std::size (sizes)];
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.setSample (
                        c, i, 0.8f * static_cast<float> (std::sin (0.031 * static_cast<double> (frame + i) * (c + 1))));
            frame += n;

            tempo.bpm = 60.0 + static_cast<double> (random() % 2000) / 10.0;
            tempo.reportTempo = random() % 8 != 0;
            processor.processBlock (buffer, midi);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    if (! std::isfinite (buffer.getSample (c, i)))
                        ++nonFinite;
            ++blocks;
        }
    }

    TarvProcessor& processor;
    ChangingTempo& tempo;
    std::atomic<bool> stopping { false };
    std::thread thread;
};

/** Sets a parameter as host automation or the host's generic editor does,
    from the message thread. */
void automate (TarvProcessor& processor, std::mt19937& random)
{
    auto& parameters = processor.getParameters();
    auto* parameter = parameters[static_cast<int> (random() % static_cast<unsigned> (parameters.size()))];
    parameter->setValueNotifyingHost (static_cast<float> (random() % 1001) / 1000.0f);
}

TEST (Concurrency, MessageThreadWorksWhileAudioRuns)
{
    // For a few seconds the message thread, in turn: automates parameters,
    // saves the state and restores it (or an older one), and opens the
    // editor, lets it refresh and repaint, and closes it again.
    // On the heap, as hosts keep plug-ins. It matters here: a deliberate
    // race on a processor on the main thread's stack went unreported by
    // ThreadSanitizer, the same race on the heap is reported.
    const auto owner = std::make_unique<TarvProcessor>();
    auto& processor = *owner;
    ChangingTempo tempo;
    processor.setPlayHead (&tempo);
    processor.setRateAndBufferSizeDetails (48000.0, 2048);
    processor.prepareToPlay (48000.0, 2048);

    std::mt19937 random (11);
    juce::MemoryBlock olderState;
    processor.getStateInformation (olderState);
    int restores = 0, edits = 0, editorsOpened = 0;

    AudioThread audio (processor, tempo);
    const auto end = std::chrono::steady_clock::now() + 3s;

    for (int round = 0; std::chrono::steady_clock::now() < end; ++round)
    {
        for (int i = 0; i < 20; ++i, ++edits)
            automate (processor, random);

        juce::MemoryBlock state;
        processor.getStateInformation (state);
        const auto& restored = round % 4 == 0 ? olderState : state;
        processor.setStateInformation (restored.getData(), static_cast<int> (restored.getSize()));
        ++restores;
        if (round % 16 == 0)
            olderState = state;

        if (round % 8 == 0)
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
            ASSERT_NE (editor, nullptr);
            auto& tarvEditor = dynamic_cast<TarvEditor&> (*editor);
            for (int frame = 0; frame < 3; ++frame)
            {
                automate (processor, random); // the controls follow through their attachments
                tarvEditor.timerCallback();   // the 24 Hz refresh
                const auto image = editor->createComponentSnapshot (editor->getLocalBounds()); // a full repaint
                ASSERT_TRUE (image.isValid());
            }
            editor->setSize (editor->getWidth() * 3 / 4, editor->getHeight() * 3 / 4); // writes uiScale
            processor.editorBeingDeleted (editor.get());
            editor.reset();
            ++editorsOpened;
        }
    }

    audio.stop();
    processor.setPlayHead (nullptr);

    EXPECT_GT (audio.blocks.load(), 0);
    EXPECT_EQ (audio.nonFinite.load(), 0);
    EXPECT_GT (editorsOpened, 0);
    std::printf ("[ figures  ] %ld blocks while %d edits, %d restores and %d editor openings ran\n",
                 audio.blocks.load(), edits, restores, editorsOpened);
}
} // namespace
