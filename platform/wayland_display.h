// The display natively on Wayland (wayland_display.cpp): a layer surface on
// every output, the verbs behind the display verbs of platform/platform.h when
// the run is on Wayland. Included only inside platform/.
#pragma once

#include <string>
#include <vector>

// What the surfaces are for.
enum class WaylandRole {
    fullScreen,  // the full-screen run: above everything, the keyboard ours, input for its exit tests
    cover,       // the display mode over the whole desktop: the same, input ending it
    background,  // the display mode as a wallpaper: below every window, no input
};

// Connects to the compositor WAYLAND_SOCKET or WAYLAND_DISPLAY names and looks
// at what it offers. Returns false with a one-line reason in `failure`, having
// kept nothing open, when there is none or it offers no layer shell
// (zwlr_layer_shell_v1); else keeps the connection for openWaylandDisplay (a
// WAYLAND_SOCKET can be used once only).
bool connectWayland(std::string& failure);

// Lets go of a connection connectWayland made that no display took.
void disconnectWayland();

// Opens the display on the connection connectWayland made (connecting first
// when it made none): a surface on every output for `role`, black, the
// frameWidth x frameHeight frame centred and scaled by the compositor
// (wp_viewporter), or by us into buffers of the output's size where it has
// none. `onEnd` (may be null, and set later with setWaylandEndNotice) is called
// once the compositor closes the connection or the last of our surfaces,
// SIGTERM or SIGINT arrive (from the signal handler), or, for `cover`, input
// comes. Returns false with a one-line reason in `failure`, having kept
// nothing open, when the connection fails or the frame's buffers cannot be had.
bool openWaylandDisplay(WaylandRole role, int frameWidth, int frameHeight, void (*onEnd)(), std::string& failure);

// Sets the notice openWaylandDisplay took; an end before this call is
// reported at once.
void setWaylandEndNotice(void (*onEnd)());

// Lines of text drawn over the lower left corner of each frame from the next
// one on; none draws none.
void setWaylandCaption(const std::vector<std::string>& lines);

// Destroys our surfaces and buffers, closes the connection, destroys `screen`
// and sets it to null. Safe after a lost connection and when not open.
void closeWaylandDisplay();

// canBeSeen and waitUntilSeen on Wayland; true, and at once, when not open.
bool waylandSeen();
void waitUntilWaylandSeen();
