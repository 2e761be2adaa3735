// The full-screen run's display on X11 (display.cpp): the verbs behind
// openDisplay and its siblings in platform/platform.h when the run is on X11.
// Included only inside platform/.
#pragma once

#include <string>

// openDisplay on $DISPLAY: an override-redirect window over the whole X
// screen, following the monitors RandR lists as they come and go.
bool openX11Display(int frameWidth, int frameHeight, std::string& failure);

// setSwitchOutCallback for the X11 window.
void setX11SwitchOutCallback(void (*callback)());

// closeDisplay for the X11 window; safe when it is not open.
void closeX11Display();

// canBeSeen and waitUntilSeen for the X11 window; true, and at once, when it
// is not open.
bool x11DisplaySeen();
void waitUntilX11DisplaySeen();
