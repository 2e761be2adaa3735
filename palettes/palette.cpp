// The paint palette and the palette choice.
#include "palettes/palette.h"

#include <cstring>

PALETTE paintPalette;
int32_t paletteNumber;
int32_t invertPalette;
PALETTE basePalette;
// 129 entries let cycle indices 1..128 address them directly.
RGB sourceCycle1[129];
RGB sourceCycle2[129];
RGB sourceCycle4[129];

void resetPaletteChoice()
{
    paletteNumber = 1;
    invertPalette = 0;
}

// Zeroes every table, so until buildPalette runs, even entry 130 and the pulse entries are black.
void resetPalette()
{
    resetPaletteChoice();
    std::memset(paintPalette, 0, sizeof paintPalette);
    std::memset(basePalette, 0, sizeof basePalette);
    std::memset(sourceCycle1, 0, sizeof sourceCycle1);
    std::memset(sourceCycle2, 0, sizeof sourceCycle2);
    std::memset(sourceCycle4, 0, sizeof sourceCycle4);
}
