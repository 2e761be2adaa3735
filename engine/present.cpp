// Presentation: the indexed picture mapped through pixelTable onto the screen.
#include "engine/present.h"

#include "palettes/pixel_table.h"
#include "state/canvas.h"
#include "views/views.h"

#include "vector/vector.h"

#include <cstdint>

BITMAP* presentedPicture()
{
    return viewNumber != viewNone ? viewBuffer : canvas;
}

void mapPicturePortable(BITMAP* source)
{
    for (int y = 0; y < canvasHeight; y++) {
        const uint8_t* in = source->line[y];
        uint32_t* out = reinterpret_cast<uint32_t*>(bmp_write_line(screenBuffer, y));
        // Unrolled, so that the counter and its test are paid once per eight
        // pixels. Written as a plain loop the vectoriser leaves it alone: without
        // gathers it could only widen the indices into vector registers to take
        // them apart again.
#pragma GCC unroll 8
        for (int x = 0; x < canvasWidth; x++)
            out[x] = pixelTable[in[x]];
    }
    bmp_unwrite_line(screenBuffer);
}

void mapPictureVector(BITMAP* source)
{
    for (int y = 0; y < canvasHeight; y++)
        mapThroughTable(source->line[y], reinterpret_cast<uint32_t*>(bmp_write_line(screenBuffer, y)), canvasWidth,
                        pixelTable);
    bmp_unwrite_line(screenBuffer);
}

void presentFrame(BITMAP* source)
{
    if (vectorPathOn())
        mapPictureVector(source);
    else
        mapPicturePortable(source);
    // Nothing to copy where screenBuffer is the screen's own memory (startEngine).
    if (screen && screen->line[0] != screenBuffer->line[0])
        blit(screenBuffer, screen, 0, 0, 0, 0, canvasWidth, canvasHeight);
}
