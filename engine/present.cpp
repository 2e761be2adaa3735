#include "engine/present.h"

#include "engine/engine.h"
#include "palettes/palette.h"
#include "views/views.h"

uint32_t pixelTable[256] = {};

void rebuildPixelTable()
{
    for (int i = 0; i < 256; i++) {
        const RGB& c = paintPalette[i];
        pixelTable[i] = (uint32_t(c.r * 4) << _rgb_r_shift_32) | (uint32_t(c.g * 4) << _rgb_g_shift_32) |
                        (uint32_t(c.b * 4) << _rgb_b_shift_32);
    }
}

BITMAP* presentedPicture()
{
    return viewNumber != 0 ? viewBuffer : canvas;
}

void presentFrame(BITMAP* source)
{
    for (int y = 0; y < canvasHeight; y++) {
        const uint8_t* in = source->line[y];
        uint32_t* out = reinterpret_cast<uint32_t*>(bmp_write_line(screenBuffer, y));
        for (int x = 0; x < canvasWidth; x++)
            out[x] = pixelTable[in[x]];
    }
    bmp_unwrite_line(screenBuffer);
    if (screen)
        blit(screenBuffer, screen, 0, 0, 0, 0, canvasWidth, canvasHeight);
}
