// Whether an X11 window of this layer (the full-screen window, the display
// mode's window) can be seen, and the sleep until it can: mapped, not wholly
// obscured, the monitors awake. The window's owner takes its own events and
// hands those about the window to noteVisibility. Included only inside platform/.
#pragma once

#include <X11/Xlib.h>

// Starts watching `window` on `display`: whether it is mapped (`viewable` at
// this moment), not wholly obscured, and the monitors awake. The owner selects
// StructureNotifyMask and VisibilityChangeMask on the window. Call once the
// window is set up.
void watchVisibility(Display* display, Window window, bool viewable);

// Whether a window is watched (between watchVisibility and stopWatchingVisibility).
bool watchingVisibility();

// Follows MapNotify, UnmapNotify and VisibilityNotify of the watched window;
// other events are left alone.
void noteVisibility(const XEvent& event);

// Whether the watched window can be seen from what noteVisibility has seen,
// the monitors' power (DPMS) asked at most once a second. True when none is watched.
bool watchedWindowSeen();

// Asks the monitors' power state now.
void askMonitorPower();

// Sleeps, using no processor, until the connection has something to read, the
// wake pipe is written (wakeSleep in platform/wake.h) or a second has passed, when the
// monitors' power must be asked again. Returns false when the sleep failed.
// Call with nothing queued in Xlib and the requests flushed.
bool sleepOnConnection();

// Stops watching.
void stopWatchingVisibility();

// Whether the watched window can be seen now, after `takeEvents()` (as
// below); true when none is watched.
template <typename TakeEvents>
bool seenNow(TakeEvents takeEvents)
{
    if (!watchingVisibility())
        return true;
    takeEvents();
    return watchedWindowSeen();
}

// Sleeps until the watched window can be seen, `takeEvents()` (which takes in
// the owner's pending events, handing those of the window to noteVisibility)
// reports events the run must look at (the full-screen run's input), or
// `ended()`. Returns at once when none is watched.
template <typename TakeEvents, typename Ended>
void sleepUntilSeen(TakeEvents takeEvents, Ended ended)
{
    while (watchingVisibility()) {
        // The power question first: events that arrive with its answer are
        // read from the socket into Xlib's queue, where poll cannot see them.
        askMonitorPower();
        if (takeEvents() || ended() || watchedWindowSeen())
            return;
        // Nothing is queued now (and requests are flushed), so the
        // connection's socket wakes us for the next event.
        if (!sleepOnConnection())
            return;
    }
}
