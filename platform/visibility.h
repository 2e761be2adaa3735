// How a display module lets the visibility verbs of platform.h (canBeSeen,
// waitUntilSeen) watch its window. Included only inside platform/.
#pragma once

#include <X11/Xlib.h>

// Starts watching `window` on `display`: whether it is mapped (`viewable` at
// this moment), not wholly obscured, and the monitors awake. `takeEvents`
// takes in the owner's pending X events about the window, handing each of
// them to noteVisibility, and returns whether other events wait that the run
// must look at (the full-screen run's input); `ended` tells whether the run
// has ended. The owner selects StructureNotifyMask and VisibilityChangeMask
// on the window. Call once the window is set up.
void watchVisibility(Display* display, Window window, bool viewable, bool (*takeEvents)(), bool (*ended)());

// Follows MapNotify, UnmapNotify and VisibilityNotify of the watched window;
// other events are left alone.
void noteVisibility(const XEvent& event);

// Wakes waitUntilSeen at once. Safe in a signal handler.
void wakeVisibilityWait();

// Stops watching; canBeSeen() is true again. Call before the display closes.
void stopWatchingVisibility();
