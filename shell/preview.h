// The preview pane (mode "p"): a black child window in another window.
#pragma once

#include <cstdint>

// Shows the pane in X window `parent` until that window is destroyed, then
// returns 0. Creates `canvas` at the pane's size (again whenever the pane
// follows a new size) and shows it through pixelTable every 15 ms; the engine
// is not started, so the paint palette stays all zeros and the pane black.
// Without a parent (0), without an X display, or when `parent` is no window,
// writes a one-line message to stderr and returns -1 at once. Call once, from
// the entry, before anything else has installed Allegro.
int runPreview(uint32_t parent);
