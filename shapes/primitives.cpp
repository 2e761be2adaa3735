// The drawing-mode convention, the mirrored copy from halfBuffer, the library's line and the fast disc.
#include "shapes/primitives.h"

#include "state/canvas.h"

// The library keeps its current drawing mode in _drawing_mode.
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

int32_t patternNumber;

namespace {

constexpr std::array<uint64_t, longestLine + 1> lineReciprocals()
{
    std::array<uint64_t, longestLine + 1> of{};
    for (int d = 1; d <= longestLine; d++)
        of[d] = ((uint64_t(1) << 32) + uint64_t(d) - 1) / uint64_t(d);
    return of;
}

}  // namespace

constexpr std::array<uint64_t, longestLine + 1> lineReciprocal = lineReciprocals();
static_assert(canvasWidth <= longestLine + 1 && canvasHeight <= longestLine + 1, "the engine's lines fit the table");

namespace {

// Writes the spans of the midpoint disc. With Clip, each span is cut to the
// whole bitmap; without, the caller has checked that the disc fits.
template <bool Clip>
void fillDiscSpans(BITMAP* bmp, int x, int y, int radius, uint8_t value)
{
    auto span = [bmp, value](int row, int left, int right) {
        if (Clip) {
            if (row < 0 || row >= bmp->h)
                return;
            left = std::max(left, 0);
            right = std::min(right, bmp->w - 1);
            if (right < left)
                return;
        }
        std::memset(bmp->line[row] + left, value, right - left + 1);
    };

    walkDisc(radius, [&span, x, y](int dy, int w) { span(y + dy, x - w, x + w); });
}

// Where an endpoint lies against the clip rectangle, as Cohen and Sutherland
// code it: above or below, left or right.
enum Outside { outsideRight = 1, outsideLeft = 2, outsideBelow = 4, outsideAbove = 8 };

struct ClipBox {
    int left, top, right, bottom;  // inclusive
    int code(int x, int y) const
    {
        return (y < top ? outsideAbove : y > bottom ? outsideBelow : 0) |
               (x < left ? outsideLeft : x > right ? outsideRight : 0);
    }
};

// a + (b - a) * (edge - c) / (d - c), truncated toward zero as the library's
// int arithmetic does; taken wide, so that it cannot overflow. The result
// lies between a and b.
int crossing(int a, int b, int edge, int c, int d)
{
    if (d == c)
        return a;
    return static_cast<int>(a + (int64_t{b} - a) * (int64_t{edge} - c) / (int64_t{d} - c));
}

}  // namespace

void fastLine(BITMAP* bmp, int x1, int y1, int x2, int y2, uint8_t colour)
{
    if (bmp->clip) {
        // The library's clipping: move the outer end onto the edge it lies
        // beyond, above before below before left before right, until the
        // segment is wholly inside or wholly beyond one edge.
        const ClipBox box{bmp->cl, bmp->ct, bmp->cr - 1, bmp->cb - 1};
        int code1 = box.code(x1, y1), code2 = box.code(x2, y2);
        while (code1 | code2) {
            if (code1 & code2)
                return;
            const int outcode = code1 ? code1 : code2;
            int x, y;
            if (outcode & (outsideAbove | outsideBelow)) {
                y = outcode & outsideAbove ? box.top : box.bottom;
                x = crossing(x1, x2, y, y1, y2);
            } else {
                x = outcode & outsideLeft ? box.left : box.right;
                y = crossing(y1, y2, x, x1, x2);
            }
            if (outcode == code1) {
                x1 = x;
                y1 = y;
                code1 = box.code(x1, y1);
            } else {
                x2 = x;
                y2 = y;
                code2 = box.code(x2, y2);
            }
        }
    }
    walkLine(bmp, x1, y1, std::abs(x2 - x1), std::abs(y2 - y1), x2 >= x1 ? 1 : -1, y2 >= y1 ? 1 : -1, colour);
}

void resetDrawingMode()
{
    patternNumber = 1;
    selectDrawingMode(1);
}

void selectDrawingMode(int mode)
{
    if (mode == 1 && patternNumber == 2)
        drawing_mode(DRAW_MODE_MASKED_PATTERN, densePattern, 0, 0);
    else
        drawing_mode(DRAW_MODE_SOLID, nullptr, 0, 0);
}

void mirrorHalfBuffer(int x, int y, int w, int h)
{
    // Only rows 1..239 and columns 1..319 of halfBuffer are copied.
    const int top = std::max(y, 1), bottom = std::min(y + h - 1, canvasHeight / 2 - 1);
    const int left = std::max(x, 1), right = std::min(x + w - 1, canvasWidth / 2 - 1);
    for (int i = top; i <= bottom; i++) {
        const uint8_t* in = halfBuffer->line[i];
        uint8_t* upper = canvas->line[i + 1];
        uint8_t* lower = canvas->line[canvasHeight - 1 - i];
        for (int j = left; j <= right; j++) {
            const uint8_t v = in[j];
            if (v == 0)
                continue;
            upper[j + 1] = v;
            upper[canvasWidth - 1 - j] = v;
            lower[j + 1] = v;
            lower[canvasWidth - 1 - j] = v;
        }
    }
}

void fastCircleFill(BITMAP* bmp, int x, int y, int radius, int colour)
{
    if (radius < 0)
        return;
    if (_drawing_mode != DRAW_MODE_SOLID) {
        circlefill(bmp, x, y, radius, colour);
        return;
    }
    // The clip bounds cr and cb lie one past the last column and row drawn.
    const bool inside = x - radius - 1 >= bmp->cl && y - radius - 1 >= bmp->ct && x + radius + 1 < bmp->cr &&
                        y + radius + 1 < bmp->cb;
    if (inside)
        fillDiscSpans<false>(bmp, x, y, radius, static_cast<uint8_t>(colour));
    else
        fillDiscSpans<true>(bmp, x, y, radius, static_cast<uint8_t>(colour));
}
