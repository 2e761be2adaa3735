// How the full-screen run reads a change of the X input focus on its window:
// whether the screen is lost, or the focus only moved while our keyboard grab
// still brings every key to us (as Xwayland's compositor does right after we
// map). Plain data, so the rule can be tested without an X server.
#pragma once

// The focus-event modes, numbered as the X protocol numbers them.
enum class FocusMode { normal = 0, grab = 1, ungrab = 2, whileGrabbed = 3 };

struct FocusChange {
    bool out;       // FocusOut, else FocusIn
    FocusMode mode;
    bool withinUs;  // detail Inferior or Pointer: the focus stays in our window or was only the pointer's
};

// Whether `change`, reported for the run's window, is a switch-out. `hadFocus`:
// the window held the focus after start-up; `holdingGrab`: our keyboard grab
// is in force. Not a switch-out: a FocusIn, a move within the window, a focus
// moved while our grab holds. A switch-out: another client's grab, our grab
// ending (we let go only at teardown, after the last event is read), or the
// focus going elsewhere when we had it and hold no grab. Pure; any thread.
bool losesTheScreen(const FocusChange& change, bool hadFocus, bool holdingGrab);
