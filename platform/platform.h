// The operating-system layer of the runs, on X11 or natively on Wayland: the
// single-instance lock, the full-screen display with its input, the switch-out
// notice, the tick timer, the preview pane's child window, and the display
// mode's window with the test of whether anything can be seen. The display
// verbs take the back end chosen when the display opens (chooseBackend in
// platform/backend.h). Everything here is called from the main thread unless it
// says otherwise; no other folder includes an OS, X11 or Wayland header.
#pragma once

#include "platform/window_target.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// The clock the tick speeds are counted in, in ticks per second: a speed of
// s calls the handler timerClockHz / s times per second.
constexpr int32_t timerClockHz = 1193181;

// Takes the per-user run lock without waiting: flock on "Marbleflow
// Screensaver.lock" in $XDG_RUNTIME_DIR, else "Marbleflow Screensaver-<uid>.lock"
// in the temporary folder. Returns false, having changed nothing, with a
// one-line reason in `failure`, when another run holds it or the lock file
// cannot be opened as ours. The lock dies with the process. Called by
// runFullScreen before anything else.
bool acquireRunLock(std::string& failure);

// Lets go of the lock acquireRunLock took. Called by runFullScreen at teardown
// and when the display cannot be opened.
void releaseRunLock();

// Opens the full-screen display. On X11 ($DISPLAY): an override-redirect
// window over the whole X screen, black, cursor hidden, keyboard and pointer
// grabbed, following the monitors as RandR changes them. Natively on Wayland
// (a compositor with the layer shell, or MARBLEFLOW_BACKEND=wayland): a
// surface above everything on each output, black, cursor hidden, taking the
// keyboard, given to outputs that come and taken from outputs that go. Each
// monitor or output shows the frameWidth x frameHeight frame centred, scaled
// by the server or compositor keeping its shape (else by us, or unscaled on
// X11 without XRender). Then:
// - `screen` is a frameWidth x frameHeight, 32-bit memory bitmap;
//   release_screen() puts it on the monitors and notices a switch-out;
// - _rgb_r_shift_32 and its siblings follow the display's pixel layout;
// - keypressed() takes in the events and reports a key press other than a
//   modifier key alone; mouse_b holds the pointer buttons down, mouse_x and
//   mouse_y the pointer position (on X11 in screen coordinates; on Wayland in
//   whole pixels from where it entered our surface, which moving it by a pixel
//   changes); and key_shifts carries KB_SHIFT_FLAG while a Shift key is held.
// Returns false with a one-line reason in `failure` when there is no display,
// no usable visual, no layer shell where Wayland is asked for, or no memory
// for the frame's buffers. Call after install_allegro and set_color_depth(32).
bool openDisplay(int frameWidth, int frameHeight, std::string& failure);

// Installs the switch-out notice: `callback` is called once the window is
// unmapped or loses the keyboard on X11 (losesTheScreen in platform/focus.h:
// not when the focus only moves while our grab holds, as under Xwayland), the
// X connection or the compositor's closes (noticed while events are taken in),
// the compositor closes the last of our surfaces, or SIGTERM or SIGINT arrive
// (called from the signal handler, so it may only store to a lock-free
// atomic). A switch-out before this call is reported at once. Called by
// runFullScreen after openDisplay.
void setSwitchOutCallback(void (*callback)());

// Ungrabs, closes the window (or the surfaces) and the connection, destroys
// `screen` and sets it to null. Called by runFullScreen at teardown; safe
// after a lost connection.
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

// What waitForPreview saw.
enum class PreviewEvent {
    Repaint,  // the next period has begun: time to show the frame again
    Resized,  // the parent changed size and the pane has followed it
    Closed,   // the parent was destroyed (and the pane with it) or the X connection was lost
};

// Opens the display of $DISPLAY and puts the preview pane into the X window
// `parent`: a child window at (0, 0) as large as the parent, black until the
// first frame, taking no input, following the parent's size. Sets `width` and
// `height` to its size and the 32-bit channel shifts (_rgb_r_shift_32 and its
// siblings) to its pixel layout. Returns false with a one-line reason in
// `failure`, having kept nothing open, when there is no X display, `parent` is
// not a window, or no 32-bit pixel layout is to be had. Call once, before the
// other preview verbs.
bool openPreview(uint32_t parent, int& width, int& height, std::string& failure);

// Hands the pane a new frame of `width` x `height` 32-bit pixels, rows `width`
// pixels apart, kept on the X server for showPreviewFrame; `pixels` may be
// freed afterwards. Call after openPreview, whenever the frame changes.
void setPreviewFrame(const uint32_t* pixels, int width, int height);

// Shows the frame last handed over at the pane's top left corner, when it is
// new or the pane was uncovered since it was last shown; otherwise the pane
// still shows it and nothing is sent. One request: the pixels are not sent again.
void showPreviewFrame();

// Waits for what happens next to the pane: the parent's new size (reported in
// `width` and `height`), its end, or the start of the next period of
// `periodMs` milliseconds, counted from openPreview without drift.
PreviewEvent waitForPreview(int periodMs, int& width, int& height);

// Destroys the pane if it still exists and closes the X connection. Safe after
// a lost connection and when openPreview failed.
void closePreview();

// The display mode's window: the engine drawn into a window it is given, or
// into one of its own, beside whatever else runs; or on the whole desktop.

// Opens the display and the target. On X11 (given and own windows always;
// the root and the background when the back end is X11): draws with the
// window's own visual, depth and colormap (through a 24-bit true-colour frame
// where they differ), takes no lock, grabs nothing, changes no cursor and
// selects no input; follows the window's size. Natively on Wayland: the root
// is a surface above everything on each output, as the full-screen run's, that
// input ends too (nothing else could); the background a surface on each
// output's background layer, below every window, that takes no input. Then
// `screen` is a frameWidth x frameHeight, 32-bit memory bitmap whose
// release_screen() puts the frame on the window or outputs scaled to fit with
// its shape kept, centred between black bars, and takes in the events;
// _rgb_r_shift_32 and its siblings follow the frame's pixel layout. `onEnd` is
// called once the window is destroyed (or, for our own, closed), the
// connection is lost, the compositor closes the last of our surfaces, or
// SIGTERM or SIGINT arrive (from the signal handler: it may only store to a
// lock-free atomic). Returns false with a one-line reason in `failure`, having
// kept nothing open, when there is no display, the target is not a window or
// needs the other back end, or no frame can be shown on it. Call once, after
// install_allegro and set_color_depth(32).
bool openWindowDisplay(const WindowTarget& target, int frameWidth, int frameHeight, void (*onEnd)(),
                       std::string& failure);

// Whether SIGUSR1 (xsecurelock's "reset": start the picture afresh) arrived
// since the last call; clears it. Caught from openWindowDisplay on.
bool restartRequested();

// Text shown in the lower left corner of the window over each frame from the
// next one on (lines split at '\n'); "" shows none. Call after openWindowDisplay.
void setWindowCaption(const std::string& text);

// Closes the window if it is our own (and our surfaces), frees our side of
// everything, closes the connection, destroys `screen` and sets it to null.
// Safe after a lost connection, a destroyed window and a failed open.
void closeWindowDisplay();

// Whether anything drawn now could be seen. On X11: the window mapped and not
// wholly obscured, and the monitors not put to sleep by the screen's power
// saving (DPMS, looked at no more than once a second). On Wayland: some output
// still asks for frames (its compositor stops asking while it is off or our
// surface is hidden), or has a surface not painted yet. Takes in the events
// first. True when no display is open.
bool canBeSeen();

// Sleeps, using no processor, until canBeSeen(), the end of the run (a
// switch-out of the full-screen display, or the notice passed to
// openWindowDisplay) or, in the full-screen run, input queued for its exit
// tests: wakes on the display's events and signals, and on X11 once a second
// to look at the monitors' power state. Returns at once when no display is open.
void waitUntilSeen();

// The path of the running program, symbolic links resolved ("" if unknown).
std::string executablePath();

// Programs of ours started in the background (child.cpp).

// Starts the program `arguments[0]` (a path) with `arguments` as its argv, as
// a child of this process that ends with it, however this process ends (it
// gets SIGTERM then), its standard output and error going nowhere. Returns its pid, or -1 with a one-line reason in
// `failure` when it could not be started or its program not run. The caller
// reaps it.
int startChildProgram(const std::vector<std::string>& arguments, std::string& failure);

// Sends SIGTERM (with `now`, SIGKILL) to `pid` if it is a child of this
// process that has not been reaped; does nothing otherwise.
void endChildProgram(int pid, bool now = false);

// What went wrong with a child, from its wait status: "" when it exited with
// 0 or was ended by SIGTERM, else "it ended with status N" or "it crashed
// (signal name)".
std::string childEndProblem(int waitStatus);

// The runs' count of passes, where a test or a benchmark can read it from
// outside without disturbing the run: when $MARBLEFLOW_PASS_COUNTER names a
// file, the first 8 bytes of that file (made 0600 if missing), shared with it,
// a 64-bit count in the machine's byte order that starts at 0; otherwise a
// count of the process's own (and one line on stderr when the file cannot be
// shared). Both runs add 1 after each pass, from the main thread.
std::atomic<uint64_t>& passCounter();
