// Presentation: the indexed picture mapped through pixelTable onto the screen.
#include "engine/present.h"

#include "palettes/pixel_table.h"
#include "state/canvas.h"
#include "views/views.h"

#include <cstdint>

BITMAP* presentedPicture()
{
    return viewNumber != viewNone ? viewBuffer : canvas;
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
