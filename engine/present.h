// Canvas presentation: the indexed picture turned into 32-bit screen pixels.
#pragma once

#include <allegro.h>

#include <cstdint>

// Screen pixel of each colour index under the paint palette as it stood at the
// last rebuildPixelTable. Starts all black; written only by rebuildPixelTable.
extern uint32_t pixelTable[256];

// Recomputes all of pixelTable from paintPalette, each 6-bit component times 4,
// placed by the 32-bit channel shifts of the display (_rgb_r_shift_32 and siblings).
void rebuildPixelTable();

// The bitmap a pass presents: viewBuffer while a view is on, else canvas.
BITMAP* presentedPicture();

// Maps every pixel of the 8-bit source (at least canvasWidth x canvasHeight)
// through pixelTable into screenBuffer, then blits screenBuffer to `screen`.
// Called once per pass, with the screen acquired.
void presentFrame(BITMAP* source);
