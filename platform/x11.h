// What the X11 windows of this layer share (the full-screen window, the
// preview pane and the display mode's window): opening the display and
// choosing its 32-bit pixel layout.
// Included only inside platform/.
#pragma once

#include <X11/Xlib.h>

#include <string>

// Opens the display `name` ("" for $DISPLAY). Returns null with a one-line
// reason in `failure` when there is none.
Display* openXDisplay(std::string& failure, const std::string& name = "");

// Whether `visual` of `depth` is true colour with 32-bit pixels and its
// channels on byte bounds: the layout the frame is written in.
bool hasFrameLayout(Display* display, const Visual* visual, int depth);

// A 24-bit true-colour visual of `display` whose pixels take 32 bits, channels
// on byte bounds (the default visual when it is one). Returns null with a
// one-line reason in `failure` when the display has none.
Visual* chooseFrameVisual(Display* display, std::string& failure);

// Sets _rgb_r_shift_32 and its siblings to the pixel layout of `visual`, so
// that makecol32 and the pixel table make pixels the window shows as meant.
void setChannelShifts(const Visual* visual);

// Sets up an XImage of `width` x `height` 32-bit pixels over `data` (rows
// `width` pixels apart) in the host's byte order, which Xlib swaps for a server
// of the other order. Free it with destroyImageOver.
XImage* createImageOver(Display* display, Visual* visual, char* data, int width, int height);

// Frees an image from createImageOver, leaving its pixels to their owner.
void destroyImageOver(XImage* image);
