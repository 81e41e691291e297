#include "HostPerformer.h"
#include "ValidationBundle.h"
#include "X11PlugFrame.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <thread>

using namespace Steinberg;
using namespace std::chrono_literals;

namespace
{
/** The audio thread of a host session: the performer runs until told to
    stop or until a block fails. */
class AudioThread
{
public:
    explicit AudioThread (validation::HostPerformer& p)
        : performer (p),
          thread (
              [this]
              {
                  while (! stop.load() && result)
                      result = performer.block();
              })
    {
    }

    ~AudioThread() { finish(); }

    testing::AssertionResult finish()
    {
        stop.store (true);
        if (thread.joinable())
            thread.join();
        return result;
    }

private:
    validation::HostPerformer& performer;
    std::atomic<bool> stop { false };
    testing::AssertionResult result = testing::AssertionSuccess();
    std::thread thread;
};

/** The top of the editor's background gradient, 0xRRGGBB. */
constexpr unsigned long editorBackgroundTop = 0x1b2b30;

testing::AssertionResult nearColour (unsigned long actual, unsigned long expected)
{
    // The gradient moves a few steps over the first rows.
    for (int shift : { 0, 8, 16 })
    {
        const auto a = static_cast<int> ((actual >> shift) & 0xff);
        const auto e = static_cast<int> ((expected >> shift) & 0xff);
        if (std::abs (a - e) > 4)
        {
            char text[64];
            std::snprintf (text, sizeof (text), "0x%06lx is not near 0x%06lx", actual, expected);
            return testing::AssertionFailure() << text;
        }
    }
    return testing::AssertionSuccess();
}

/** Runs before the first test loads the bundle. */
class DesktopSession : public testing::Environment
{
public:
    void SetUp() override { validation::X11HostWindow::prepareDisplay(); }
};

const auto* const desktopSession = testing::AddGlobalTestEnvironment (new DesktopSession);
} // namespace

TEST_F (ValidationBundle, EditorOpensPaintsAndClosesRepeatedlyWhileAudioRuns)
{
    // The editor is embedded into a real X window, served by the host's run
    // loop, while the audio thread processes with changing parameters. Each
    // round opens it, lets it paint and refresh for a while, sometimes
    // resizes it or restores the state under it, and closes it again.
    constexpr int rounds = 12;
    validation::X11HostWindow window (1000, 1000);
    validation::X11PlugFrame frame;

    const auto instance = host.createInstance();
    ASSERT_EQ (instance->setupProcessing (48000.0, validation::HostPerformer::largestBlock), kResultTrue);
    ASSERT_EQ (instance->activate(), kResultTrue);
    validation::HostPerformer performer (*instance, 48000.0, 2, 21, { true, 0 });
    AudioThread audio (performer);

    for (int round = 0; round < rounds; ++round)
    {
        SCOPED_TRACE (round);
        IPlugView* view = instance->controller().createView (Vst::ViewType::kEditor);
        ASSERT_NE (view, nullptr);
        EXPECT_EQ (view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID), kResultTrue);
        ASSERT_EQ (view->setFrame (&frame), kResultTrue);

        ViewRect size {};
        ASSERT_EQ (view->getSize (&size), kResultTrue);
        EXPECT_GT (size.getWidth(), 0);
        EXPECT_GT (size.getHeight(), 0);
        window.resize (size.getWidth(), size.getHeight());

        ASSERT_EQ (view->attached (window.parentHandle(), kPlatformTypeX11EmbedWindowID), kResultTrue);
        EXPECT_GT (frame.numEventHandlers(), 0u) << "the editor serves its events through the host's run loop";
        // The first paint can take a while on a loaded machine (fonts load
        // on the first opening); then about five refreshes at 24 Hz.
        const auto painted = [&] { return nearColour (window.pixelAt (2, 2), editorBackgroundTop); };
        EXPECT_TRUE (frame.runUntil (painted, 10s)) << "the editor painted its background";
        frame.runFor (200ms);

        EXPECT_TRUE (frame.runUntil ([&] { return window.numChildren() == 1; }, 5s))
            << "the editor's window sits inside the host's";
        EXPECT_NE (window.pixelAt (size.getWidth() / 2, size.getHeight() / 2), validation::X11HostWindow::background)
            << "the editor's window covers the host window";

        if (round % 3 == 1 && view->canResize() == kResultTrue)
        {
            ViewRect smaller { 0, 0, size.getWidth() * 3 / 4, size.getHeight() * 3 / 4 };
            EXPECT_EQ (view->checkSizeConstraint (&smaller), kResultTrue);
            EXPECT_EQ (view->onSize (&smaller), kResultTrue);
            frame.runFor (50ms);
        }

        if (round % 3 == 2)
        {
            // A preset or undo while the editor shows: its controls follow.
            instance->setComponentState (instance->componentState());
            frame.runFor (50ms);
        }

        EXPECT_EQ (view->removed(), kResultTrue);
        view->setFrame (nullptr);
        EXPECT_EQ (view->release(), 0u) << "the host held the only reference";
        EXPECT_TRUE (frame.runUntil ([&] { return window.numChildren() == 0; }, 5s)) << "the editor's window is gone";
        EXPECT_EQ (frame.numEventHandlers(), 0u);
    }

    EXPECT_TRUE (audio.finish());
    instance->deactivate();
    EXPECT_EQ (validation::X11HostWindow::errorCount(), 0);
    std::printf ("[ figures  ] editor opened and closed %d times over %lld blocks (%lld frames) of audio\n", rounds,
                 static_cast<long long> (performer.stats().blocks), static_cast<long long> (performer.stats().frames));
}
