// Built-in palettes and palette building.
#pragma once

#include <allegro.h>

// The paint palette: 256 entries of 6-bit red, green and blue (0..63). Entry 0
// is black, 1..128 the colour cycle. Written by palette building, palette
// animation, the palette fade and image loading; reaches the screen only
// through rebuildPixelTable.
extern PALETTE paintPalette;
