// Canvas presentation: the indexed picture turned into 32-bit screen pixels.
#pragma once

#include <allegro.h>

// The bitmap a pass presents: viewBuffer while a view is on, else canvas.
BITMAP* presentedPicture();

// Maps every pixel of the 8-bit source (at least canvasWidth x canvasHeight)
// through pixelTable into screenBuffer, then blits screenBuffer to `screen`
// when there is one and screenBuffer is not already its memory. Called once
// per pass, with the screen acquired.
void presentFrame(BITMAP* source);

// The two ways presentFrame maps the pixels into screenBuffer, giving the same
// result: the scalar loop, and the vector routine of the target in force
// (gathers where the processor has them). presentFrame takes the second
// unless vectorPathOn() is false; the tests compare them.
void mapPicturePortable(BITMAP* source);
void mapPictureVector(BITMAP* source);
