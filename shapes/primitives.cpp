// The drawing-mode convention, the mirrored copy from halfBuffer and the fast disc.
#include "shapes/primitives.h"

#include "state/canvas.h"

// The library keeps its current drawing mode in _drawing_mode.
#include <allegro/internal/aintern.h>

#include <algorithm>
#include <cstring>

int32_t patternNumber;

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

}  // namespace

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
