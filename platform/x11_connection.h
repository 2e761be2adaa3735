// The X connection as the X11 windows of this layer keep it (the full-screen
// window and the display mode's window): errors recorded instead of printed,
// a lost server noticed instead of ending the process. Included only inside
// platform/.
#pragma once

#include <X11/Xlib.h>

#include <string>

// Opens the X display `name` ("" for $DISPLAY) with our handlers: a server
// error is recorded (lastXError) and handed to `onError` when set, never
// printed; a lost connection is marked lost and calls `onLost` (from inside
// whatever Xlib call noticed it), and the Xlib call returns instead of ending
// the process. Returns null with a one-line reason in `failure`.
Display* openXConnection(const std::string& name, void (*onLost)(), void (*onError)(const XErrorEvent& error),
                         std::string& failure);

// Whether the connection opened last still stands.
bool connectionAlive();

// The code of the last server error since clearXError (0: none).
int lastXError();
void clearXError();

// Runs `step` and reports whether the server raised no error for it and the
// connection still stands.
template <typename Step>
bool withoutXError(Display* display, Step step)
{
    XSync(display, False);
    clearXError();
    step();
    XSync(display, False);
    return lastXError() == 0 && connectionAlive();
}