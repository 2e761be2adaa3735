// The display mode's window on X11 (window_display.cpp): the verbs behind
// openWindowDisplay and its siblings in platform/platform.h when the display
// mode draws on an X window. Included only inside platform/.
#pragma once

#include "platform/window_target.h"

#include <string>
#include <vector>

// openWindowDisplay on an X window: `target` given, our own, or the root
// window (for the root and the background alike).
bool openX11WindowDisplay(const WindowTarget& target, int frameWidth, int frameHeight, void (*onEnd)(),
                          std::string& failure);

// setWindowCaption for the X window, its text split into lines.
void setX11WindowCaption(const std::vector<std::string>& lines);

// closeWindowDisplay for the X window; safe when it is not open.
void closeX11WindowDisplay();

// canBeSeen and waitUntilSeen for the X window; true, and at once, when it is
// not open.
bool x11WindowSeen();
void waitUntilX11WindowSeen();
