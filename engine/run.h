// The full-screen run: one run at a time, the display, the engine, and the
// loop of one pass per tick until input or a switch-out.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Non-zero while the run loop may go on; non-zero at program start, cleared by
// onSwitchOut from any thread or a signal handler.
extern std::atomic<int32_t> running;
// The pointer position before start-up, which the exit tests compare against;
// written by runFullScreen.
extern int32_t startMouseX;
extern int32_t startMouseY;

// The screensaver proper (mode "s"). Returns the process exit code: 0 after a
// normal run; -1, with a one-line reason on stderr, when another run holds the
// lock, no display or no usable visual could be had, or the engine bitmaps do
// not fit in memory. Call once, from the entry.
int runFullScreen();

// pictureRefusedHook of both runs: one line on standard error, "cannot show
// the picture", the path and the reason; the first time only, so that the
// reloads of a random effect change do not repeat it (the daemons keep it in
// their logs). Nothing for defaultImagePath, which names no picture.
void reportRefusedPicture(const std::string& path, const char* reason);

// The switch-out notice: clears `running`, so the run ends after the pass in
// progress. Safe in a signal handler.
void onSwitchOut();

// Whether the next pass may paint: true while the window can be seen
// (canBeSeen). Otherwise stops the tick timer, sleeps until the window can be
// seen, the run ends, or input waits for the exit tests (waitUntilSeen), and
// returns false: the caller looks at its exit tests and asks again. The timer
// runs again from the first pass that may paint, which finds `woke` set.
// Called by both runs' loops before each pass, with the display open.
bool passMayPaint(bool& woke);
