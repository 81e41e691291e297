/*
 * Paints the plugin's editor, or the device lines of the standalone window, into a PNG from the
 * command line. The options are applied from left to right to one processor before an editor is
 * built on it; that editor is then resized if asked, refreshed once, shown in a window for a while
 * if asked, and painted last. The exit code is 0 on success, 1 when the picture cannot be written
 * and 2 for arguments that cannot be used.
 */
#include "editor/TarvEditor.h"
#include "standalone/DeviceLineView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <ctime>
#include <iostream>

#if JUCE_LINUX
#include <X11/Xlib.h>
#endif

namespace
{
void printUsage()
{
    std::cerr
        << "usage: tarv-snapshot out.png [--scale S] [--size WxH] [--set id=value]... [--loop-ms MS] [--tempo BPM]\n"
           "                    [--watch SECONDS] [--device-line]\n"
           "  --scale    stored UI scale the editor opens at (0.6 to 1.25)\n"
           "  --size     resize the window afterwards, e.g. 900x700\n"
           "  --set      a parameter's plain value, e.g. decay=35 or capture=1\n"
           "  --loop-ms  the playing loop's length (0: no loop)\n"
           "  --tempo    the tempo of the last block\n"
           "  --watch    first show the editor in a window (needs a display) for this long,\n"
           "             with its refresh running, and print how often the window was painted\n"
           "             and the process's CPU time\n";
}

bool setParameter (TarvProcessor& processor, const juce::String& assignment)
{
    // Without a "=" the id is the whole text and the value is empty, so a bare "decay" is refused
    // below.
    const auto id = assignment.upToFirstOccurrenceOf ("=", false, false).trim();
    const auto value = assignment.fromFirstOccurrenceOf ("=", false, false).trim();
    auto* parameter = processor.parameterState().getParameter (id);
    if (parameter == nullptr || value.isEmpty())
        return false;

    // The parameter takes a position from 0 to 1, so a plain value such as 35 is first mapped
    // through its range. Text that is no number reads as 0.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value.getFloatValue()));
    return true;
}

#if JUCE_LINUX
/** JUCE's windows set properties named by atoms that a window manager
    creates; a bare X server (xvfb-run) has none until someone interns them.
    Interned before JUCE first looks them up, they live as long as this
    connection stays open. */
class WindowManagerAtoms
{
public:
    // The display stays null when no atoms are needed or no server answers; both cases then skip
    // the interning and the closing.
    explicit WindowManagerAtoms (bool needed) : display (needed ? XOpenDisplay (nullptr) : nullptr)
    {
        if (display != nullptr)
            for (const char* name :
                 { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE",
                   "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE_NORMAL",
                   "_NET_WM_WINDOW_TYPE_UTILITY", "_MOTIF_WM_HINTS" })
                XInternAtom (display, name, False);
    }

    ~WindowManagerAtoms()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

private:
    ::Display* display;
};
#else
// Takes the same argument as the Linux class, so main needs no platform check.
struct WindowManagerAtoms
{
    explicit WindowManagerAtoms (bool) {}
};
#endif

/** The window a host would give the editor. The editor does not paint
    opaquely, so every repaint of any part of the window paints this first. */
class CountingWindow : public juce::Component, private juce::Timer
{
public:
    // The editor must already have its size, which the window copies, and must outlive the window,
    // which only refers to it.
    CountingWindow (juce::Component& editor, double seconds)
        : content (editor),
          watchMs (juce::roundToInt (seconds * 1000.0))
    {
        setSize (editor.getWidth(), editor.getHeight());
        addAndMakeVisible (content);
        addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        setVisible (true);
        startTimer (1000); // let the first frame show before counting
    }

    ~CountingWindow() override { removeChildComponent (&content); }

    void paint (juce::Graphics&) override { ++paints; }

    // Meaningful only once the second timer tick has set cpuEnd. With 0.5 s of CPU time over 2000
    // ms it prints 25 %.
    void report() const
    {
        const double cpuSeconds = static_cast<double> (cpuEnd - cpuStart) / CLOCKS_PER_SEC;
        std::cout << "watched " << watchMs << " ms: " << paints - paintsAtStart << " paints, process CPU "
                  << 100.0 * cpuSeconds / (watchMs / 1000.0) << " % of a core\n";
    }

private:
    // Runs twice: the first tick, after the warm-up second, notes the starting counts and restarts
    // the timer with the watched time; the second ends the measurement.
    void timerCallback() override
    {
        if (! counting)
        {
            counting = true;
            paintsAtStart = paints;
            cpuStart = std::clock();
            startTimer (watchMs);
            return;
        }
        cpuEnd = std::clock();
        stopTimer();
        // Lets runDispatchLoop in run return, after which the report is printed.
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    juce::Component& content;
    int watchMs;
    bool counting = false;
    int paints = 0, paintsAtStart = 0;
    std::clock_t cpuStart = 0, cpuEnd = 0;
};

/** The standalone window's foot in two states a player meets on JACK, one
    line above the other, as wide as the editor. */
juce::Image deviceLines (int width)
{
    tarv::device::State unconnected;
    unconnected.typeName = "JACK";
    unconnected.deviceName = "JACK";
    unconnected.playing = true;
    unconnected.inputsConnected = false;
    // A copy, so the two states differ only in playing; the inputs stay unconnected in both.
    auto gone = unconnected;
    gone.playing = false;

    juce::Component foot;
    foot.setSize (width, 2 * tarv::device::LineView::height);
    tarv::device::LineView lines[2];
    lines[0].show (unconnected);
    lines[1].show (gone);
    for (int i = 0; i < 2; ++i)
    {
        // Inset as the window insets it.
        lines[i].setBounds (
            juce::Rectangle<int> (0, i * tarv::device::LineView::height, width, tarv::device::LineView::height)
                .reduced (6, 0));
        foot.addAndMakeVisible (lines[i]);
    }

    juce::Image image (juce::Image::ARGB, foot.getWidth(), foot.getHeight(), true);
    juce::Graphics g (image);
    // The image starts transparent and foot paints no background of its own.
    g.fillAll (juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
    foot.paintEntireComponent (g, false);
    return image;
}

int run (juce::StringArray args)
{
    if (args.isEmpty() || args[0].startsWith ("-"))
    {
        printUsage();
        return 2;
    }

    // The loop below reads options in pairs with a value, so this lone flag has to be taken out
    // first.
    const bool deviceLine = args.contains ("--device-line");
    args.removeString ("--device-line");
    TarvProcessor processor;
    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (args[0]);
    juce::Point<int> size;
    double watchSeconds = 0.0;

    for (int i = 1; i < args.size(); ++i)
    {
        const auto& option = args[i];
        // Past the end a StringArray yields an empty string, so a last option without its value
        // ends in the usage text.
        const auto value = args[i + 1];
        if (value.isEmpty())
        {
            printUsage();
            return 2;
        }
        ++i;

        // Loop length and tempo are published together, so each option passes the other's current
        // value back. A --set that setParameter refuses falls through to the same error as an
        // unknown option.
        if (option == "--scale")
            processor.setUiScale (value.getFloatValue());
        else if (option == "--size")
            size = { value.upToFirstOccurrenceOf ("x", false, true).getIntValue(),
                     value.fromFirstOccurrenceOf ("x", false, true).getIntValue() };
        else if (option == "--loop-ms")
            processor.publish (value.getFloatValue(), processor.publishedTempo());
        else if (option == "--watch")
            watchSeconds = value.getDoubleValue();
        else if (option == "--tempo")
            processor.publish (processor.publishedLoopMs(), value.getFloatValue());
        else if (option == "--set" && setParameter (processor, value))
            continue;
        else
        {
            std::cerr << "tarv-snapshot: cannot use " << option << " " << value << "\n";
            printUsage();
            return 2;
        }
    }

    TarvEditor editor (processor);
    // "900x700" gives 900 and 700, while "900" alone gives a height of 0 and leaves the editor's
    // size as it was.
    if (size.x > 0 && size.y > 0)
        editor.setSize (size.x, size.y);
    // No message loop has run yet, so no timer has called this.
    editor.timerCallback(); // one refresh, as the first tick would do

    if (watchSeconds > 0.0)
    {
        // The block ends the window's life before the snapshot, leaving the editor without a
        // parent again.
        CountingWindow window (editor, watchSeconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
        window.report();
    }

    const auto image = deviceLine ? deviceLines (editor.getWidth())
                                  : editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // A FileOutputStream appends to an existing file, so an old picture would stay in front of the
    // new one.
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;
    if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
    {
        std::cerr << "tarv-snapshot: cannot write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << " " << image.getWidth() << "x" << image.getHeight() << "\n";
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (juce::String::fromUTF8 (argv[i]));

    // Built before JUCE starts and destroyed after it shuts down, so the atoms last as long as
    // JUCE may use them. Only --watch opens a window that needs them.
    const WindowManagerAtoms atoms (args.contains ("--watch"));
    juce::ScopedJuceInitialiser_GUI juce;
    return run (args);
}
