// The display mode: the engine run in a window it is given (or one of its own),
// as the full-screen run paints, without its lock, grabs or exit on input.
#pragma once

#include "platform/platform.h"

// Runs the engine in `target` until the window is destroyed (or, our own,
// closed), the X connection is lost, or SIGTERM or SIGINT arrive: the start
// of the full-screen run (startEngine, beginPicture) and one runPass per tick,
// sleeping while nothing can be seen; SIGUSR1 starts the picture afresh (the
// settings read again, the engine started anew). With `showFps` the passes per second
// and the processor load stand in the window's lower left corner. The options
// (state/options.h) and optionsReloadHook are the caller's. Returns the exit
// code: 0 after a run, 2 with a one-line reason on stderr when the window
// cannot be drawn on. Call once, from the entry.
int runInWindow(const WindowTarget& target, bool showFps);

// The exit code of a display mode that could not start.
constexpr int windowRunFailed = 2;
