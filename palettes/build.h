// Palette building: the paint palette filled from a built-in scheme.
#pragma once

// Fills the paint palette for paletteNumber and invertPalette (entry 255 is
// never written), derives the three source cycles, resets the pulse flags and
// recolours the cycle once through rebuildPalette. Does not touch pixelTable:
// the next animatePalette shows the result. With imagePaletteNumber the caller
// has just loaded the image's palette into the paint palette. Selects solid
// drawing for the build and the engine's drawing mode again at its end.
void buildPalette();
