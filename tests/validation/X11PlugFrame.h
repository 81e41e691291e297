#pragma once

#include "HostObject.h"

#include <pluginterfaces/gui/iplugview.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

struct _XDisplay; // Xlib's Display, kept out of this header

namespace validation
{
/** A top-level X11 window of the test host, into which a plug-in view
    embeds its own window (kPlatformTypeX11EmbedWindowID). Needs a display
    (DISPLAY, for instance from xvfb-run); throws std::runtime_error without
    one. */
class X11HostWindow
{
public:
    static constexpr unsigned long background = 0x00FF00; // pure green, a colour the editor does not use

    X11HostWindow (int width, int height);
    ~X11HostWindow();

    X11HostWindow (const X11HostWindow&) = delete;
    X11HostWindow& operator= (const X11HostWindow&) = delete;

    /** The window ID as IPlugView::attached() takes it. */
    void* parentHandle() const noexcept { return reinterpret_cast<void*> (static_cast<std::uintptr_t> (window)); }

    /** Windows embedded into this one right now. */
    int numChildren() const;

    /** The colour (0xRRGGBB) shown at a point of the window, embedded
        windows included. */
    unsigned long pixelAt (int x, int y) const;

    void resize (int width, int height);

    /** Prepares the display as a desktop session would have it, before any
        plug-in opens its own connection: X errors are counted instead of
        ending the process (what GUI toolkits do for their host
        applications), and the atoms a window manager creates exist even
        without one (Xvfb runs none). */
    static void prepareDisplay();

    /** X protocol errors reported on any connection since prepareDisplay(). */
    static int errorCount();

private:
    ::_XDisplay* display = nullptr;
    unsigned long window = 0;
};

/** The host's frame for a plug-in view, with the Linux run loop that a
    VST3 host must offer there: the plug-in registers file descriptors (its
    display connection, its message queue) and timers, and the host calls
    them back from its UI thread. runFor() is that UI loop. */
class X11PlugFrame final : public vst3host::HostObject<Steinberg::IPlugFrame, Steinberg::Linux::IRunLoop>
{
public:
    /** Serves the registered descriptors and timers for a while, on the
        calling thread, which thereby acts as the host's UI thread. */
    void runFor (std::chrono::milliseconds duration);

    /** Serves them until `done` returns true or the limit passes; returns
        what `done` said last. */
    bool runUntil (const std::function<bool()>& done, std::chrono::milliseconds limit);

    /** Sizes the plug-in asked for through resizeView. */
    const std::vector<Steinberg::ViewRect>& resizeRequests() const noexcept { return resizes; }
    std::size_t numEventHandlers() const noexcept { return handlers.size(); }

    // IPlugFrame
    Steinberg::tresult PLUGIN_API resizeView (Steinberg::IPlugView* view, Steinberg::ViewRect* newSize) override;

    // IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler,
                                                        Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler,
                                                 Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

private:
    struct Timer
    {
        Steinberg::Linux::ITimerHandler* handler;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point due;
    };

    std::vector<std::pair<Steinberg::Linux::IEventHandler*, int>> handlers;
    std::vector<Timer> timers;
    std::vector<Steinberg::ViewRect> resizes;
};
} // namespace validation
