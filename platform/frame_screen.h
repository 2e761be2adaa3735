// The `screen` bitmap the runs draw their frame into, over pixels a display
// owns (an X shared image, a Wayland buffer), so that a frame drawn there needs
// no copy before it is shown. Included only inside platform/.
#pragma once

#include <allegro.h>

#include <cstddef>

// Makes `screen` a `width` x `height` 32-bit bitmap whose rows are those of
// `pixels` (`pitch` bytes apart), whose acquire_screen() calls `acquire` and
// whose release_screen() calls `release`; cleared to black. Each pixel's free
// byte (_rgb_a_shift_32, set before this call) is all ones by the release, so
// that the frame is opaque wherever it is read as alpha: set on the way by a
// blit from a memory bitmap, or else over the whole frame before `release`.
// The pixels must outlive it, or be replaced with pointFrameScreen:
// destroyFrameScreen first.
void makeFrameScreen(unsigned char* pixels, size_t pitch, int width, int height, void (*acquire)(BITMAP*),
                     void (*release)(BITMAP*));

// Moves the rows of `screen` (made by makeFrameScreen) to `pixels`, `pitch`
// bytes apart, as large as before. Their contents stay as they are.
void pointFrameScreen(unsigned char* pixels, size_t pitch);

// Destroys `screen` (made by makeFrameScreen) and sets it to null; nothing
// when there is none.
void destroyFrameScreen();
