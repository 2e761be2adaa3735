// Presentation: the indexed picture mapped through pixelTable onto the screen.
#include "engine/present.h"

#include "palettes/pixel_table.h"
#include "state/canvas.h"
#include "views/views.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define MARBLEFLOW_GATHER 1
#endif

bool presentGathers = true;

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

#ifdef MARBLEFLOW_GATHER

namespace {

// Eight pixels a step: eight indices widened to 32 bits, their table entries
// fetched by one gather. The compiler does not find gathers in the plain loop
// (it emulates them with scalar loads), so they are written out here.
__attribute__((target("avx2"))) void mapPictureGather(BITMAP* source)
{
    static_assert(canvasWidth % 8 == 0, "whole steps of eight pixels");
    const int* table = reinterpret_cast<const int*>(pixelTable);
    for (int y = 0; y < canvasHeight; y++) {
        const uint8_t* in = source->line[y];
        uint8_t* out = reinterpret_cast<uint8_t*>(bmp_write_line(screenBuffer, y));
        for (int x = 0; x < canvasWidth; x += 8) {
            const __m256i indices = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + x)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * x), _mm256_i32gather_epi32(table, indices, 4));
        }
    }
    bmp_unwrite_line(screenBuffer);
}

}  // namespace

bool mapPictureVector(BITMAP* source)
{
    if (!__builtin_cpu_supports("avx2"))
        return false;
    mapPictureGather(source);
    return true;
}

#else

bool mapPictureVector(BITMAP*)
{
    return false;
}

#endif

void presentFrame(BITMAP* source)
{
    if (!presentGathers || !mapPictureVector(source))
        mapPicturePortable(source);
    if (screen)
        blit(screenBuffer, screen, 0, 0, 0, 0, canvasWidth, canvasHeight);
}
