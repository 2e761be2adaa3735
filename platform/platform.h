// The operating-system layer of the full-screen run, on X11: the single-instance
// lock, the full-screen display with its input, the switch-out notice and the
// tick timer. Everything here is called from the main thread unless it says
// otherwise; no other folder includes an OS or X11 header.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// The clock the tick speeds are counted in, in ticks per second: a speed of
// s calls the handler timerClockHz / s times per second.
constexpr int32_t timerClockHz = 1193181;

// Takes the per-user run lock without waiting: flock on "Marbleflow
// Screensaver.lock" in $XDG_RUNTIME_DIR, else "Marbleflow Screensaver-<uid>.lock"
// in the temporary folder. Returns false, having changed nothing, when another
// run holds it or the lock file cannot be opened as ours. The lock dies with the
// process. Called by runFullScreen before anything else.
bool acquireRunLock();

// Lets go of the lock acquireRunLock took. Called by runFullScreen at teardown
// and when the display cannot be opened.
void releaseRunLock();

// Opens the display of $DISPLAY: an override-redirect window over the whole X
// screen, black, cursor hidden, keyboard and pointer grabbed. Each monitor shows
// the frameWidth x frameHeight frame centred, scaled by the X server keeping its
// shape where XRender allows, else unscaled. Then:
// - `screen` is a frameWidth x frameHeight, 32-bit memory bitmap;
//   release_screen() puts it on the monitors and notices a switch-out;
// - _rgb_r_shift_32 and its siblings follow the display's pixel layout;
// - keypressed() takes in the X events and reports a key press other than a
//   modifier key alone; mouse_b holds the pointer buttons down, mouse_x and
//   mouse_y the pointer position in screen coordinates (set here already), and
//   key_shifts carries KB_SHIFT_FLAG while a Shift key is held.
// Returns false with a one-line reason in `failure` when there is no X display
// or no usable visual. Call after install_allegro and set_color_depth(32).
bool openDisplay(int frameWidth, int frameHeight, std::string& failure);

// Installs the switch-out notice: `callback` is called once the window is
// unmapped, loses the focus it had, or the X connection closes (noticed while
// X events are taken in), or when SIGTERM or SIGINT arrive (called from the
// signal handler, so it may only store to a lock-free atomic). A switch-out
// before this call is reported at once. Called by runFullScreen after
// openDisplay.
void setSwitchOutCallback(void (*callback)());

// Ungrabs, closes the window and the X connection, destroys `screen` and sets
// it to null. Called by runFullScreen at teardown; safe after a lost connection.
void closeDisplay();

// Calls `handler` on a timer thread of its own, timerClockHz / speed times per
// second, paced from a steady clock so it does not drift. Calling it again only
// changes the handler and the rate. This is tickTimerHook in the run.
void installTickTimer(void (*handler)(), int32_t speed);

// Stops and joins the timer thread. Called by runFullScreen at teardown.
void removeTickTimer();

// Sleeps until `ticks` is non-zero, woken by the timer thread after each call
// of its handler. Returns at once when no timer runs. The run loop's wait.
void waitForTick(const std::atomic<int32_t>& ticks);
