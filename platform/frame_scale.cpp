// The frame scaled into a picture by us: nearest or bilinear, black around it.
#include "platform/frame_scale.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// For each picture column or row of a place, the frame's column or row under
// its centre (nearest) or left of it with the weight of the right one in
// 1/256 (bilinear), for one pair of sizes at a time.
struct Taps {
    int from = 0, to = 0;
    bool bilinear = false;
    std::vector<int> index;
    std::vector<int> weight;
};

const Taps& tapsFor(Taps& taps, int from, int to, bool bilinear)
{
    if (taps.from == from && taps.to == to && taps.bilinear == bilinear)
        return taps;
    taps.from = from;
    taps.to = to;
    taps.bilinear = bilinear;
    taps.index.resize(size_t(to));
    taps.weight.assign(size_t(to), 0);
    for (int i = 0; i < to; i++) {
        if (!bilinear) {
            taps.index[size_t(i)] = int((int64_t(2 * i + 1) * from) / (int64_t(2) * to));
            continue;
        }
        // The centre of picture pixel i in frame coordinates, in 1/256 of a pixel.
        const int64_t centre = (int64_t(2 * i + 1) * from * 256) / (int64_t(2) * to) - 128;
        int64_t left = centre < 0 ? 0 : centre >> 8;
        int weight = centre < 0 ? 0 : int(centre & 255);
        if (left >= from - 1) {
            left = from - 1;
            weight = 0;
        }
        taps.index[size_t(i)] = int(left);
        taps.weight[size_t(i)] = weight;
    }
    return taps;
}

Taps columnTaps, rowTaps;

inline uint32_t blend(uint32_t a, uint32_t b, int weight)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = int((a >> shift) & 0xff), cb = int((b >> shift) & 0xff);
        out |= uint32_t((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
    }
    return out;
}

uint32_t* rowOf(const PixelRows& rows, int y)
{
    return reinterpret_cast<uint32_t*>(rows.pixels + size_t(y) * rows.pitch);
}

}  // namespace

void scaleFrameInto(const PixelRows& frame, const PixelRows& picture, const FrameRect& place, ScaleFilter filter)
{
    const bool bilinear = filter == ScaleFilter::bilinear;
    const Taps& across = tapsFor(columnTaps, frame.width, place.w, bilinear);
    const Taps& down = tapsFor(rowTaps, frame.height, place.h, bilinear);
    for (int y = 0; y < picture.height; y++) {
        uint32_t* out = rowOf(picture, y);
        if (y < place.y || y >= place.y + place.h) {
            std::memset(out, 0, size_t(picture.width) * 4);
            continue;
        }
        std::memset(out, 0, size_t(place.x) * 4);
        std::memset(out + place.x + place.w, 0, size_t(picture.width - place.x - place.w) * 4);
        const int py = y - place.y;
        uint32_t* target = out + place.x;
        // Nearest rows that repeat the row above are a copy of it.
        if (!bilinear && py > 0 && down.index[size_t(py)] == down.index[size_t(py - 1)]) {
            std::memcpy(target, rowOf(picture, y - 1) + place.x, size_t(place.w) * 4);
            continue;
        }
        const uint32_t* top = rowOf(frame, down.index[size_t(py)]);
        if (!bilinear) {
            for (int x = 0; x < place.w; x++)
                target[x] = top[across.index[size_t(x)]];
            continue;
        }
        const int below = down.index[size_t(py)] + (down.weight[size_t(py)] > 0 ? 1 : 0);
        const uint32_t* bottom = rowOf(frame, below);
        for (int x = 0; x < place.w; x++) {
            const int left = across.index[size_t(x)];
            const int right = left + (across.weight[size_t(x)] > 0 ? 1 : 0);
            const uint32_t upper = blend(top[left], top[right], across.weight[size_t(x)]);
            const uint32_t lower = blend(bottom[left], bottom[right], across.weight[size_t(x)]);
            target[x] = blend(upper, lower, down.weight[size_t(py)]);
        }
    }
}
