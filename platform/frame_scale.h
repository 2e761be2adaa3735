// The frame scaled into a picture by us, where no server or compositor scales
// it (a Wayland compositor without wp_viewporter). Plain pixel work, so it can
// be tested without a display.
#pragma once

#include "platform/frame_fit.h"

#include <cstddef>

// 32-bit pixels in rows `pitch` bytes apart.
struct PixelRows {
    unsigned char* pixels;
    size_t pitch;
    int width, height;
};

// Scales `frame` into `place` of `picture` with `filter` (nearest: each
// picture pixel takes the frame pixel under its centre; bilinear: the four
// nearest blended, the edges held), and paints the rest of the picture
// black, alpha byte included. `place` must lie within the picture and be at
// least 1 x 1. Keeps column tables between calls of the same sizes.
void scaleFrameInto(const PixelRows& frame, const PixelRows& picture, const FrameRect& place, ScaleFilter filter);
