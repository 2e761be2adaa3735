// Canvas presentation: the indexed picture turned into 32-bit screen pixels.
#pragma once

#include <allegro.h>

// The bitmap a pass presents: viewBuffer while a view is on, else canvas.
BITMAP* presentedPicture();

// Maps every pixel of the 8-bit source (at least canvasWidth x canvasHeight)
// through pixelTable into screenBuffer, then blits screenBuffer to `screen`
// when there is one. Called once per pass, with the screen acquired.
void presentFrame(BITMAP* source);
