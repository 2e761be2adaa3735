// Reading big pictures reduced: the request and the sampled picture.
#include "decoders/reduce.h"

#include "state/canvas.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// The request of the load in progress, set by setPictureFit; null means every picture is read
// whole, and reducedSize records the picture's full size in it.
PictureFit* request = nullptr;

// The positions stretch_blit picks along one side of `from` pixels stretched
// to `to`, found by stretching a line of numbered pixels (the library's steps
// are the same along a line as along a picture's side).
bool stretchPositions(int32_t from, int32_t to, bool alongRows, std::vector<int32_t>& positions)
{
    // Along rows the line is one pixel wide and `from` tall, otherwise one pixel tall. It is
    // 32-bit so that pixel i can hold the number i itself, and each pixel stretch_blit copies then
    // names the position it came from.
    BITMAP* line = alongRows ? create_bitmap_ex(32, 1, from) : create_bitmap_ex(32, from, 1);
    BITMAP* picked = alongRows ? create_bitmap_ex(32, 1, to) : create_bitmap_ex(32, to, 1);
    // When either bitmap fails, positions is left untouched and false is returned.
    const bool made = line && picked;
    if (made) {
        for (int32_t i = 0; i < from; i++)
            putpixel(line, alongRows ? 0 : i, alongRows ? i : 0, i);
        stretch_blit(line, picked, 0, 0, line->w, line->h, 0, 0, picked->w, picked->h);
        positions.resize(size_t(to));
        for (int32_t i = 0; i < to; i++)
            positions[size_t(i)] = getpixel(picked, alongRows ? 0 : i, alongRows ? i : 0);
    }
    if (line)
        destroy_bitmap(line);
    if (picked)
        destroy_bitmap(picked);
    return made;
}

}  // namespace

void setPictureFit(PictureFit* fit)
{
    request = fit;
    // Cleared so that a loader that never calls reducedSize leaves it at 0 x 0.
    if (request)
        request->full = PictureSize{0, 0};
}

PictureSize reducedSize(int64_t width, int64_t height)
{
    if (!request || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX)
        return PictureSize{0, 0};
    // Recorded before the canvas check, so a picture read whole still reports its size.
    request->full = PictureSize{int32_t(width), int32_t(height)};
    // Both sides must be within twice the canvas to be read whole. A picture twice as wide but
    // three times as tall is reduced.
    if (width <= 2 * canvasWidth && height <= 2 * canvasHeight)
        return PictureSize{0, 0};
    return request->fittedSize(request->full);
}

bool startSampledPicture(SampledPicture& sampled, int depth, PictureSize full, PictureSize fitted)
{
    try {
        // The try catches bad_alloc from the resize in stretchPositions.
        sampled.picture = create_bitmap_ex(depth, fitted.width, fitted.height);
        if (sampled.picture && stretchPositions(full.width, fitted.width, false, sampled.columns) &&
            stretchPositions(full.height, fitted.height, true, sampled.rows)) {
            clear_bitmap(sampled.picture);
            return true;
        }
    } catch (const std::bad_alloc&) {
    }
    if (sampled.picture)
        destroy_bitmap(sampled.picture);
    sampled.picture = nullptr;
    return false;
}

bool keepsRow(const SampledPicture& sampled, int32_t y)
{
    // rows rises because the numbered line keeps its order when stretched, so a binary search
    // applies.
    return std::binary_search(sampled.rows.begin(), sampled.rows.end(), y);
}

void takeRow(SampledPicture& sampled, int32_t y, const uint8_t* row)
{
    // When a side is enlarged, one full row fills several rows in a row (positions 0, 0, 1, 1 for
    // 2 rows stretched to 4).
    const auto [first, last] = std::equal_range(sampled.rows.begin(), sampled.rows.end(), y);
    if (first == last)
        return;
    BITMAP* picture = sampled.picture;
    // Bytes per pixel: depth 8 gives 1, depth 24 gives 3 and depth 32 gives 4.
    const int bytes = (bitmap_color_depth(picture) + 7) / 8;
    uint8_t* out = picture->line[first - sampled.rows.begin()];
    if (bytes == 1) {
        for (int32_t x = 0; x < picture->w; x++)
            out[x] = row[sampled.columns[size_t(x)]];
    } else {
        for (int32_t x = 0; x < picture->w; x++)
            std::memcpy(out + x * bytes, row + size_t(sampled.columns[size_t(x)]) * bytes, size_t(bytes));
    }
    for (auto again = first + 1; again != last; ++again)
        std::memcpy(picture->line[again - sampled.rows.begin()], out, size_t(picture->w) * bytes);
}
