// A built-in seed picture painted into the canvas at double size.
#include "looks/seed_pictures.h"

#include "looks/seed_data.h"
#include "palettes/build.h"
#include "palettes/palette.h"
#include "state/canvas.h"

#include <cstdint>

void paintSeedPicture(int number, int buildFirst)
{
    // The palette is built before the canvas is cleared, so it is built even for a number outside
    // 1..11.
    if (buildFirst == 1)
        buildPalette();
    // The canvas is cleared before the range check, so an invalid number leaves an empty canvas.
    clear_bitmap(canvas);
    if (number < 1 || number > seedPictureCount)
        return;

    // Picture 3 starts at 2 x 76800 = 153600.
    const uint8_t* picture = seedPictureData + (number - 1) * seedPictureWidth * seedPictureHeight;
    for (int r = 0; r < seedPictureHeight; r++) {
        const uint8_t* in = picture + r * seedPictureWidth;
        // Writes rows 0..479 and columns 0..639 one byte per pixel, so the canvas must be at least
        // 640 x 480 and 8-bit.
        uint8_t* upper = canvas->line[2 * r];
        uint8_t* lower = canvas->line[2 * r + 1];
        for (int j = 0; j < seedPictureWidth; j++) {
            upper[2 * j] = upper[2 * j + 1] = in[j];
            lower[2 * j] = lower[2 * j + 1] = in[j];
        }
    }
}
