// The paint palette as ready-made 32-bit screen pixels.
#pragma once

#include <cstdint>

// Screen pixel of each colour index under the paint palette as it stood at the
// last rebuildPixelTable. Starts all black; written only by rebuildPixelTable
// (and cleared by resetPaletteAnimation).
extern uint32_t pixelTable[256];

// Recomputes all of pixelTable from paintPalette, each 6-bit component times 4,
// placed by the 32-bit channel shifts of the display (_rgb_r_shift_32 and siblings).
// Called by palette animation whenever it changes the colours.
void rebuildPixelTable();
