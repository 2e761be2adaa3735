// Canvas presentation: the indexed picture turned into 32-bit screen pixels.
#pragma once

#include <allegro.h>

// Whether presentFrame may take its vector path where the processor has it:
// true from program start; the render tool's --no-gathers clears it to
// measure the portable path.
extern bool presentGathers;

// The bitmap a pass presents: viewBuffer while a view is on, else canvas.
BITMAP* presentedPicture();

// Maps every pixel of the 8-bit source (at least canvasWidth x canvasHeight)
// through pixelTable into screenBuffer, then blits screenBuffer to `screen`
// when there is one. Called once per pass, with the screen acquired.
void presentFrame(BITMAP* source);

// The two ways presentFrame maps the pixels into screenBuffer, giving the same
// result: the portable loop, and one with vector gathers (x86 with AVX2).
// mapPictureVector returns false, having done nothing, where the processor
// lacks them. presentFrame takes the second where it can and presentGathers
// allows; the tests compare them.
void mapPicturePortable(BITMAP* source);
bool mapPictureVector(BITMAP* source);
