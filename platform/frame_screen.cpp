// The `screen` bitmap over a display's own pixels, whose release shows the frame.
#include "platform/frame_screen.h"

#include <cstdint>

namespace {

// The vtable of `screen`: a memory bitmap's, whose acquire and release are the
// display's and whose blits set the pixels' free byte.
GFX_VTABLE screenVtable;
GFX_VTABLE* memoryVtable = nullptr;

// The free byte of a pixel, all ones: a compositor that reads it as alpha
// (weston does, for a full-screen X window through Xwayland) shows the frame
// opaque; one that does not, as XRGB8888 says, ignores it.
uint32_t opaqueBits = 0;

// The display's own release_screen().
void (*displayRelease)(BITMAP*) = nullptr;

// Whether a blit set the free bytes since the last release. A frame drawn
// straight into the screen's memory (the engine's screenBuffer over it) came
// through no blit and has them set at the release instead.
bool blittedOpaque = false;

// The frame's copy onto `screen` (presentFrame's blit), with the free byte set
// on the way: no pass of its own.
void blitOpaque(BITMAP* source, BITMAP* dest, int sourceX, int sourceY, int destX, int destY, int width, int height)
{
    for (int y = 0; y < height; y++) {
        const uint32_t* from = reinterpret_cast<const uint32_t*>(source->line[sourceY + y]) + sourceX;
        uint32_t* to = reinterpret_cast<uint32_t*>(dest->line[destY + y]) + destX;
        for (int x = 0; x < width; x++)
            to[x] = from[x] | opaqueBits;
    }
    blittedOpaque = true;
}

void releaseOpaque(BITMAP* bmp)
{
    if (!blittedOpaque) {
        for (int y = 0; y < bmp->h; y++) {
            uint32_t* row = reinterpret_cast<uint32_t*>(bmp->line[y]);
            for (int x = 0; x < bmp->w; x++)
                row[x] |= opaqueBits;
        }
    }
    blittedOpaque = false;
    displayRelease(bmp);
}

}  // namespace

void makeFrameScreen(unsigned char* pixels, size_t pitch, int width, int height, void (*acquire)(BITMAP*),
                     void (*release)(BITMAP*))
{
    screen = create_bitmap_ex(32, width, height);
    // The bitmap's own rows stay unused (and untouched, so never resident).
    pointFrameScreen(pixels, pitch);
    memoryVtable = screen->vtable;
    screenVtable = *memoryVtable;
    screenVtable.acquire = acquire;
    displayRelease = release;
    screenVtable.release = releaseOpaque;
    blittedOpaque = false;
    screenVtable.blit_from_memory = blitOpaque;
    opaqueBits = 0xffu << _rgb_a_shift_32;
    screen->vtable = &screenVtable;
    clear_to_color(screen, int(opaqueBits));
}

void pointFrameScreen(unsigned char* pixels, size_t pitch)
{
    for (int y = 0; y < screen->h; y++)
        screen->line[y] = pixels + size_t(y) * pitch;
}

void destroyFrameScreen()
{
    if (!screen)
        return;
    screen->vtable = memoryVtable;
    destroy_bitmap(screen);
    screen = nullptr;
}
