/*
 * Plays the host's part for an editor on X11. One class owns a plain window on its own connection
 * and reads back what the server shows in it; the other is the run loop, which waits on registered
 * file descriptors and timers and calls their handlers. Handlers are called only inside runFor(),
 * which runUntil() repeats in short slices, on the calling thread, and the handler lists have no
 * lock.
 */
#include "X11PlugFrame.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace validation
{
using namespace Steinberg;

namespace
{
std::atomic<int> xErrors { 0 };

// Xlib's default handler ends the process; this one lets the run go on and keeps a count. Errors
// arrive asynchronously, so one is counted only once its connection has read it from the server.
int countError (Display* display, XErrorEvent* event)
{
    char text[256] {};
    XGetErrorText (display, event->error_code, text, sizeof (text));
    std::fprintf (stderr, "X error: %s (request %d)\n", text, static_cast<int> (event->request_code));
    ++xErrors;
    return 0;
}
} // namespace

void X11HostWindow::prepareDisplay()
{
    XSetErrorHandler (countError);

    // Window managers create these; the editor's window code asks for them.
    // The connection stays open for the whole run: an X server that loses
    // its last client resets and forgets its atoms.
    static Display* const session = XOpenDisplay (nullptr);
    if (session != nullptr)
    {
        for (const char* name :
             { "WM_STATE", "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "WM_CHANGE_STATE", "_NET_WM_STATE",
               "_NET_WM_STATE_HIDDEN", "_NET_WM_WINDOW_TYPE", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_NET_WM_PING" })
            XInternAtom (session, name, False);
        XSync (session, False);
    }
}

int X11HostWindow::errorCount() { return xErrors.load(); }

X11HostWindow::X11HostWindow (int width, int height)
{
    display = XOpenDisplay (nullptr);
    if (display == nullptr)
        throw std::runtime_error ("no X display (run under xvfb-run)");

    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, static_cast<unsigned> (width),
                                  static_cast<unsigned> (height), 0, 0, background);
    XMapWindow (display, window);
    // Xlib buffers requests; after this the server has created the window and another connection
    // can use its ID.
    XSync (display, False);
}

X11HostWindow::~X11HostWindow()
{
    XDestroyWindow (display, window);
    XCloseDisplay (display);
}

int X11HostWindow::numChildren() const
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    XSync (display, False);
    // A failed query counts as 0, the same as a window without children.
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    return static_cast<int> (count);
}

unsigned long X11HostWindow::pixelAt (int x, int y) const
{
    XSync (display, False);
    // The image includes what child windows show, so it can read the editor's paint. A failed
    // request gives null and is reported as the background colour.
    XImage* image = XGetImage (display, window, x, y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
        return background;
    // Drops everything above the 24 colour bits: 0xff1b2b30 becomes 0x1b2b30.
    const auto pixel = XGetPixel (image, 0, 0) & 0xFFFFFF;
    XDestroyImage (image);
    return pixel;
}

void X11HostWindow::resize (int width, int height)
{
    XResizeWindow (display, window, static_cast<unsigned> (width), static_cast<unsigned> (height));
    XSync (display, False);
}

//==============================================================================
void X11PlugFrame::runFor (std::chrono::milliseconds duration)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + duration;

    while (Clock::now() < end)
    {
        // Copies: a callback may register or unregister handlers.
        const auto current = handlers;
        std::vector<pollfd> fds;
        for (const auto& [handler, fd] : current)
            fds.push_back ({ fd, POLLIN, 0 });

        // The 5 ms limit lets timers and the end time be checked while no descriptor is ready;
        // with no descriptors at all it is just a short sleep.
        poll (fds.data(), fds.size(), 5);

        // fds and current share their indices. The search in the live list skips a handler that an
        // earlier callback in this pass has unregistered.
        for (std::size_t i = 0; i < fds.size(); ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                if (std::find (handlers.begin(), handlers.end(), current[i]) != handlers.end())
                    current[i].first->onFDIsSet (current[i].second);

        const auto now = Clock::now();
        const auto dueTimers = timers;
        for (const auto& timer : dueTimers)
        {
            if (timer.due > now)
                continue;
            const auto still = std::find_if (timers.begin(), timers.end(),
                                             [&] (const Timer& t) { return t.handler == timer.handler; });
            if (still == timers.end())
                continue;
            // Set before the callback, which may change timers and leave still dangling. Counting
            // from now drops missed ticks: a 40 ms timer that is 100 ms late fires once, then
            // again after 40 ms.
            still->due = now + still->interval;
            timer.handler->onTimer();
        }
    }
}

bool X11PlugFrame::runUntil (const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (! done())
    {
        // One last look after the deadline, since the final slice may have met the condition.
        if (std::chrono::steady_clock::now() >= end)
            return done();
        runFor (std::chrono::milliseconds (10));
    }
    return true;
}

tresult PLUGIN_API X11PlugFrame::resizeView (IPlugView* view, ViewRect* newSize)
{
    if (view == nullptr || newSize == nullptr)
        return kInvalidArgument;
    // The request is recorded and passed straight back to the view; no X window is resized here.
    resizes.push_back (*newSize);
    return view->onSize (newSize);
}

tresult PLUGIN_API X11PlugFrame::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    if (handler == nullptr)
        return kInvalidArgument;
    handlers.emplace_back (handler, fd);
    return kResultTrue;
}

tresult PLUGIN_API X11PlugFrame::unregisterEventHandler (Linux::IEventHandler* handler)
{
    const auto before = handlers.size();
    // A handler may be registered with several descriptors; this removes them all.
    handlers.erase (
        std::remove_if (handlers.begin(), handlers.end(), [handler] (const auto& h) { return h.first == handler; }),
        handlers.end());
    return handlers.size() < before ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API X11PlugFrame::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    const auto interval = std::chrono::milliseconds (milliseconds);
    timers.push_back ({ handler, interval, std::chrono::steady_clock::now() + interval });
    return kResultTrue;
}

tresult PLUGIN_API X11PlugFrame::unregisterTimer (Linux::ITimerHandler* handler)
{
    const auto before = timers.size();
    timers.erase (
        std::remove_if (timers.begin(), timers.end(), [handler] (const Timer& t) { return t.handler == handler; }),
        timers.end());
    return timers.size() < before ? kResultTrue : kResultFalse;
}
} // namespace validation
