// Where the display mode draws: plain data, shared by the platform's contract
// and the display modules behind it.
#pragma once

#include <cstdint>
#include <string>

// Which window the display mode draws on.
struct WindowTarget {
    enum Kind {
        rootWindow,   // the whole desktop: the X root window, or above every Wayland output
        givenWindow,  // the X window `window`, made by someone else
        ownWindow,    // a resizable X window of our own, ended by closing it
        background,   // below everything: the Wayland background layer, or the X root window
    };
    Kind kind = ownWindow;
    uint32_t window = 0;      // givenWindow: its X id
    std::string displayName;  // the X display; "" for $DISPLAY
};
