// The paint palette turned into screen pixels.
#include "palettes/pixel_table.h"

#include "palettes/palette.h"

uint32_t pixelTable[256];

namespace {

// The 8-bit channel of a 6-bit component. Only the pulses over an image's own
// palette carry a byte outside 0..63: one that ran over the top shows as 63,
// one that wrapped below zero (128 and up) as 0, and neither spills into the
// neighbouring channel.
uint32_t channel(unsigned char c)
{
    if (c > 127)
        return 0;
    return uint32_t(c > 63 ? 63 : c) * 4;
}

}  // namespace

void rebuildPixelTable()
{
    for (int i = 0; i < 256; i++) {
        const RGB& c = paintPalette[i];
        pixelTable[i] = (channel(c.r) << _rgb_r_shift_32) | (channel(c.g) << _rgb_g_shift_32) |
                        (channel(c.b) << _rgb_b_shift_32);
    }
}
