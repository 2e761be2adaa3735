// The operating-system layer of the runs, on X11: the single-instance lock, the
// full-screen display with its input, the switch-out notice, the tick timer, the
// preview pane's child window, and the display mode's window with the test of
// whether anything can be seen. Everything here is called from the main thread
// unless it says otherwise; no other folder includes an OS or X11 header.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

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
// unmapped, loses the keyboard (losesTheScreen in platform/focus.h: not when
// the focus only moves while our grab holds, as under Xwayland), or the X
// connection closes (noticed while X events are taken in), or when SIGTERM or
// SIGINT arrive (called from the signal handler, so it may only store to a
// lock-free atomic). A switch-out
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

// The display mode's window (window_display.cpp): the engine drawn into a
// window it is given, or into one of its own, beside whatever else runs.

// Which window the display mode draws on.
struct WindowTarget {
    enum Kind {
        rootWindow,   // the root window of the display's default screen
        givenWindow,  // the window `window`, made by someone else
        ownWindow,    // a resizable window of our own, ended by closing it
    };
    Kind kind = ownWindow;
    uint32_t window = 0;      // givenWindow: its X id
    std::string displayName;  // the X display; "" for $DISPLAY
};

// Opens the display and the target window, drawing with the window's own
// visual, depth and colormap (through a 24-bit true-colour frame where they
// differ). Takes no lock, grabs nothing, changes no cursor and selects no
// input; follows the window's size. Then `screen` is a frameWidth x
// frameHeight, 32-bit memory bitmap whose release_screen() puts the frame on
// the window scaled to fit with its shape kept, centred between black bars,
// and takes in the window's events; _rgb_r_shift_32 and its siblings follow
// the frame's pixel layout. `onEnd` is called once the window is destroyed
// (or, for our own, closed), the X connection is lost, or SIGTERM or SIGINT
// arrive (from the signal handler: it may only store to a lock-free atomic).
// Returns false with a one-line reason in `failure`, having kept nothing
// open, when there is no X display, the target is not a window, or no frame
// can be shown on it. Call once, after install_allegro and set_color_depth(32).
bool openWindowDisplay(const WindowTarget& target, int frameWidth, int frameHeight, void (*onEnd)(),
                       std::string& failure);

// Text shown in the lower left corner of the window over each frame from the
// next one on (lines split at '\n'); "" shows none. Call after openWindowDisplay.
void setWindowCaption(const std::string& text);

// Closes the window if it is our own, frees our side of everything, closes
// the X connection, destroys `screen` and sets it to null. Safe after a lost
// connection, a destroyed window and a failed open.
void closeWindowDisplay();

// Whether anything drawn now could be seen: the window mapped and not wholly
// obscured, and the monitors not put to sleep by the screen's power saving
// (DPMS, looked at no more than once a second). Takes in the window's events
// first. True when no display is open.
bool canBeSeen();

// Sleeps, using no processor, until canBeSeen(), the end of the run (a
// switch-out of the full-screen window, or the notice passed to
// openWindowDisplay) or, in the full-screen run, input queued for its exit
// tests: wakes on the window's events and signals, and once a second to look
// at the monitors' power state. Returns at once when no display is open.
void waitUntilSeen();

// The path of the running program, symbolic links resolved ("" if unknown).
std::string executablePath();

// The runs' count of passes, where a test or a benchmark can read it from
// outside without disturbing the run: when $MARBLEFLOW_PASS_COUNTER names a
// file, the first 8 bytes of that file (made 0600 if missing), shared with it,
// a 64-bit count in the machine's byte order that starts at 0; otherwise a
// count of the process's own (and one line on stderr when the file cannot be
// shared). Both runs add 1 after each pass, from the main thread.
std::atomic<uint64_t>& passCounter();
