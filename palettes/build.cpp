// Palette building: a built-in scheme under the base entries, turned into the source cycles.
#include "palettes/build.h"

#include "palettes/animation.h"
#include "palettes/palette.h"
#include "palettes/schemes.h"
#include "shapes/primitives.h"

namespace {

constexpr int pulseStart = 21;

void setBaseEntries()
{
    basePalette[240] = RGB{pulseStart, pulseStart, pulseStart, basePalette[240].filler};
    basePalette[241].r = pulseStart;
    basePalette[242].g = pulseStart;
    basePalette[243].b = pulseStart;
    basePalette[130] = RGB{63, 63, 63, basePalette[130].filler};
    for (int32_t& direction : pulseDirection)
        direction = 0;
}

// Base entries under the chosen scheme; a number that names no scheme leaves
// the cycle black. Entry 255 is left as it was.
void copyScheme()
{
    for (int i = 0; i < 255; i++) {
        paintPalette[i].r = basePalette[i].r;
        paintPalette[i].g = basePalette[i].g;
        paintPalette[i].b = basePalette[i].b;
    }
    if (const RGB* colours = schemeColours(paletteNumber))
        for (int k = 1; k <= schemeLength; k++) {
            paintPalette[k].r = colours[k - 1].r;
            paintPalette[k].g = colours[k - 1].g;
            paintPalette[k].b = colours[k - 1].b;
        }
}

void invertCycle()
{
    for (int k = 1; k <= 128; k++) {
        RGB& c = paintPalette[k];
        c.r = static_cast<unsigned char>(63 - c.r);
        c.g = static_cast<unsigned char>(63 - c.g);
        c.b = static_cast<unsigned char>(63 - c.b);
    }
}

void takeSourceCycles()
{
    for (int k = 0; k <= 128; k++)
        sourceCycle1[k] = paintPalette[k];
    for (int k = 1; k <= 64; k++)
        sourceCycle2[k] = sourceCycle2[64 + k] = paintPalette[2 * k];
    for (int k = 1; k <= 32; k++)
        sourceCycle4[k] = sourceCycle4[32 + k] = sourceCycle4[64 + k] = sourceCycle4[96 + k] = paintPalette[4 * k];
}

}  // namespace

void buildPalette()
{
    // Solid drawing for the build, the engine's pattern mode again at the end.
    selectDrawingMode(0);
    setBaseEntries();
    if (paletteNumber != imagePaletteNumber)
        copyScheme();
    if (invertPalette == 1)
        invertCycle();
    takeSourceCycles();
    paintPalette[0] = RGB{0, 0, 0, paintPalette[0].filler};
    rebuildPalette();
    selectDrawingMode(1);
}
