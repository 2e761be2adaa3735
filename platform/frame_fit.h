// Where the frame goes on a monitor or in a window, and which filter the X
// server scales it with there. Plain data, so the rules can be tested without
// an X server.
#pragma once

#include <vector>

// A rectangle in window coordinates.
struct FrameRect {
    int x, y, w, h;
};

// Where a frameWidth x frameHeight frame goes in `area`: scaled to fill it with
// its shape kept (never below one pixel), or at its own size; centred. Pure.
FrameRect placeFrame(const FrameRect& area, int frameWidth, int frameHeight, bool scaled);

// Where the frame goes on each of `monitors` (screen coordinates) that has an
// area; where none is listed (RandR may list none for a moment while monitors
// come and go), on the whole `screen`. Pure.
std::vector<FrameRect> placeOnMonitors(const std::vector<FrameRect>& monitors, const FrameRect& screen,
                                       int frameWidth, int frameHeight, bool scaled);

// How the server fills the frame's place from its pixels.
enum class ScaleFilter {
    nearest,   // each shown pixel takes the nearest frame pixel: crisp, and the cheapest
    bilinear,  // each shown pixel blends the four nearest: smooth, no uneven pixel widths
};

// The filter for a frameWidth x frameHeight frame shown `shownWidth` x
// `shownHeight`: nearest where the scale is the same whole number on both
// axes, and where it is above the point from which nearest's uneven pixel
// widths no longer show; bilinear elsewhere, and below 1, where nearest would
// drop whole rows and columns. Pure.
ScaleFilter scaleFilterFor(int frameWidth, int frameHeight, int shownWidth, int shownHeight);
