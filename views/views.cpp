// The views' frame (background, view, mirror) and the streak, zoom and ripple views.
#include "views/views.h"

#include "palettes/animation.h"
#include "shapes/primitives.h"
#include "state/canvas.h"
#include "views/reciprocal.h"
#include "views/relief.h"
#include "views/tables.h"

#include <algorithm>
#include <cstdlib>

int32_t viewNumber;
int32_t viewBackground;
int32_t viewClearColour;
int32_t viewMirror;
uint32_t zoomCounter;

namespace {

constexpr int cx = canvasWidth / 2;
constexpr int cy = canvasHeight / 2;

// One colour-cycle step: add, keep the low byte, fold 129..255 back by 128.
inline uint8_t addWrapped(int v, int value)
{
    const int sum = (v + value) & 255;
    return static_cast<uint8_t>(sum > 128 ? sum - 128 : sum);
}

// ---- streak view ----

// Keeps the sampling offset where its pixel arithmetic cannot overflow; the
// wobble itself never comes near this.
constexpr float wobbleLimit = 1 << 20;

int truncatedOffset(float offset)
{
    if (!(offset > -wobbleLimit))  // also not a number
        return static_cast<int>(-wobbleLimit);
    return static_cast<int>(std::min(offset, wobbleLimit));
}

constexpr int streakColumns = (canvasWidth - 4 - 4 + 2) / 3;  // c = 4, 7, ... < canvasWidth - 4
constexpr int streakRows = (canvasHeight - 4 - 4 + 2) / 3;
constexpr int maxStreakHalf = 16;  // a = streakTable / 2 <= 33 / 2

// One frame's streak ends: a sample's ends depend only on its column or row
// and its a, so the divisions are done once per frame for each pair.
struct StreakEnds {
    int innerX[maxStreakHalf + 1][streakColumns], outerX[maxStreakHalf + 1][streakColumns];
    int innerY[maxStreakHalf + 1][streakRows], outerY[maxStreakHalf + 1][streakRows];
};

// A Bresenham walk of dp + 1 steps along the primary axis from p, stepping the
// secondary axis s when the error term is not negative.
template <typename Plot>
void walkLine(int p, int s, int stepP, int stepS, int dp, int ds, Plot plot)
{
    int error = 2 * ds - dp;
    for (int n = 0; n <= dp; n++, p += stepP) {
        plot(p, s);
        if (error >= 0) {
            s += stepS;
            error += 2 * (ds - dp);
        } else {
            error += 2 * ds;
        }
    }
}

// The library's line from (x1, y1) to (x2, y2), for a line wholly inside the
// bitmap, written through the row pointers: walked from the first end along
// the longer axis (x when the two are equal).
void insideLine(BITMAP* bmp, int x1, int y1, int x2, int y2, uint8_t colour)
{
    const int adx = std::abs(x2 - x1), ady = std::abs(y2 - y1);
    const int stepX = x2 >= x1 ? 1 : -1, stepY = y2 >= y1 ? 1 : -1;
    if (adx >= ady)
        walkLine(x1, y1, stepX, stepY, adx, ady, [bmp, colour](int x, int y) { bmp->line[y][x] = colour; });
    else
        walkLine(y1, x1, stepY, stepX, ady, adx, [bmp, colour](int y, int x) { bmp->line[y][x] = colour; });
}

void drawStreakView()
{
    wobbleVX = static_cast<float>(wobbleX > 0 ? wobbleVX - 0.009 : wobbleVX + 0.009);
    wobbleVY = static_cast<float>(wobbleY > 0 ? wobbleVY - 0.009 : wobbleVY + 0.009);
    wobbleX += wobbleVX;
    wobbleY += wobbleVY;
    const int ox = truncatedOffset(wobbleX), oy = truncatedOffset(wobbleY);

    // cyclePos lies in 1..128; anything else is held to the table's ends.
    const float position = cyclePos;
    const int base = position >= 0.0f ? static_cast<int>(std::min(position, 144.0f)) : 0;
    int half[256];
    for (int p = 1; p < 256; p++)
        half[p] = streakTable[base + p] / 2;

    static StreakEnds ends;
    for (int a = 0; a <= maxStreakHalf; a++) {
        for (int i = 0; i < streakColumns; i++) {
            const int dx = (ox + 4 + 3 * i - cx) * 256;
            ends.innerX[a][i] = cx + dx / (256 + a);
            ends.outerX[a][i] = cx + dx / (256 - a);
        }
        for (int j = 0; j < streakRows; j++) {
            const int dy = (oy + 4 + 3 * j - cy) * 256;
            ends.innerY[a][j] = cy + dy / (256 + a);
            ends.outerY[a][j] = cy + dy / (256 - a);
        }
    }

    const int left = viewBuffer->cl, right = viewBuffer->cr - 1, top = viewBuffer->ct, bottom = viewBuffer->cb - 1;
    for (int j = 0; j < streakRows; j++) {
        const uint8_t* row = canvas->line[4 + 3 * j];
        for (int i = 0; i < streakColumns; i++) {
            const int p = row[4 + 3 * i];
            if (p == 0)
                continue;
            const int a = half[p];
            const int x1 = ends.innerX[a][i], y1 = ends.innerY[a][j];
            const int x2 = ends.outerX[a][i], y2 = ends.outerY[a][j];
            if (std::min(x1, x2) >= left && std::max(x1, x2) <= right && std::min(y1, y2) >= top &&
                std::max(y1, y2) <= bottom)
                insideLine(viewBuffer, x1, y1, x2, y2, static_cast<uint8_t>(p));
            else
                fastline(viewBuffer, x1, y1, x2, y2, p);  // the library clips it
        }
    }
}

// ---- zoom view ----

void drawZoomView()
{
    if (++zoomCounter >= 512)
        zoomCounter = 0;

    // The depth, and so the divisor, depends only on the colour.
    uint64_t reciprocal[256];
    for (int c = 0; c < 256; c++) {
        int d = depthTable[c] + static_cast<int>(zoomCounter);
        if (d >= 256)
            d -= 512 * ((d + 256) / 512);
        if (d == 0)
            d = 1;
        reciprocal[c] = reciprocalOf(256 - d);
    }

    for (int y = 2; y <= canvasHeight - 3; y++) {
        // This row's target row for each colour, or null when it falls outside.
        uint8_t* target[256];
        const int ny = (y - cy) * 256;
        for (int c = 0; c < 256; c++) {
            const int sy = cy + divideByReciprocal(ny, reciprocal[c]);
            target[c] = sy > 0 && sy < canvasHeight - 1 ? viewBuffer->line[sy] : nullptr;
        }
        const uint8_t* row = canvas->line[y];
        for (int x = 2; x <= canvasWidth - 3; x++) {
            const uint8_t c = row[x];
            uint8_t* out = target[c];
            if (!out)
                continue;
            const int sx = cx + divideByReciprocal((x - cx) * 256, reciprocal[c]);
            if (sx > 0 && sx < canvasWidth - 1)
                out[sx] = c;
        }
    }
}

// ---- ripple view ----

constexpr int ringCount = 8;
constexpr int largestRing = canvasWidth / 10;
constexpr int stampSize = 2 * largestRing + 1;

// The eight nested discs of a blob added at once: the stamp counts, for each
// pixel about the blob's centre, how many of the discs cover it, and
// afterAdding[n] is the colour after n single additions of 1.
struct RippleStamp {
    uint8_t count[stampSize][stampSize] = {};
    int left[stampSize], right[stampSize];  // columns of each stamp row that any disc covers
    uint8_t afterAdding[ringCount + 1][256];

    RippleStamp()
    {
        for (int i = 0; i < ringCount; i++)
            walkDisc(largestRing - i * (canvasWidth / 80 - 1), [this](int dy, int w) {
                for (int dx = -w; dx <= w; dx++)
                    count[largestRing + dy][largestRing + dx]++;
            });
        for (int sr = 0; sr < stampSize; sr++) {
            left[sr] = stampSize;
            right[sr] = -1;
            for (int sc = 0; sc < stampSize; sc++)
                if (count[sr][sc] != 0) {
                    left[sr] = std::min(left[sr], sc);
                    right[sr] = sc;
                }
        }
        for (int v = 0; v < 256; v++) {
            afterAdding[0][v] = static_cast<uint8_t>(v);
            for (int n = 1; n <= ringCount; n++)
                afterAdding[n][v] = addWrapped(afterAdding[n - 1][v], 1);
        }
    }
};

const RippleStamp& rippleStamp()
{
    static const RippleStamp stamp;
    return stamp;
}

// Adds one blob's eight discs about (x, y): the same as addDisc with the eight
// radii in turn, in one pass.
void stampRipple(const RippleStamp& stamp, int x, int y)
{
    for (int sr = 0; sr < stampSize; sr++) {
        const int row = y + sr - largestRing;
        if (row < 0 || row >= canvasHeight || stamp.right[sr] < 0)
            continue;
        const int first = std::max(x + stamp.left[sr] - largestRing, 0);
        const int last = std::min(x + stamp.right[sr] - largestRing, canvasWidth - 1);
        uint8_t* out = viewBuffer->line[row];
        const uint8_t* counts = stamp.count[sr];
        for (int px = first; px <= last; px++)
            out[px] = stamp.afterAdding[counts[px - x + largestRing]][out[px]];
    }
}

void drawRippleView()
{
    if (viewBackground == backgroundCleared)
        blit(canvas, viewBuffer, 0, 0, 0, 0, canvasWidth, canvasHeight);
    else
        masked_blit(canvas, viewBuffer, 0, 0, 0, 0, canvasWidth, canvasHeight);

    const RippleStamp& stamp = rippleStamp();
    const int step = canvasWidth / 64;
    for (ViewBlob& blob : blobs) {
        blob.x += blob.vx;
        blob.y += blob.vy;
        blob.vx += blob.x > cx * 256 ? -step : step;
        blob.vy += blob.y > cy * 256 ? -step : step;
        stampRipple(stamp, blob.x >> 8, blob.y >> 8);
    }
}

// ---- the frame ----

void eraseCheckerHalf()
{
    for (int y = 0; y < canvasHeight; y++) {
        uint8_t* row = viewBuffer->line[y];
        for (int x = y & 1; x < canvasWidth; x += 2)
            row[x] = 0;
    }
}

void mirrorLeftHalf()
{
    for (int y = 0; y < canvasHeight; y++) {
        uint8_t* row = viewBuffer->line[y];
        for (int x = 0; x < cx; x++)
            row[canvasWidth - 1 - x] = row[x];
    }
}

}  // namespace

void resetViews()
{
    viewNumber = viewNone;
    viewBackground = backgroundCleared;
    viewClearColour = 0;
    viewMirror = 0;
    zoomCounter = 0;
}

void addDisc(BITMAP* bmp, int x, int y, int radius, uint8_t value)
{
    if (radius < 0)
        return;
    walkDisc(radius, [bmp, x, y, value](int dy, int w) {
        const int row = y + dy;
        if (row < 0 || row >= bmp->h)
            return;
        const int first = std::max(x - w, 0), last = std::min(x + w, bmp->w - 1);
        uint8_t* out = bmp->line[row];
        for (int px = first; px <= last; px++)
            out[px] = addWrapped(out[px], value);
    });
}

void renderView()
{
    if (viewNumber == viewNone)
        return;
    if (viewBackground == backgroundCleared)
        clear_to_color(viewBuffer, viewClearColour);
    else if (viewBackground == backgroundChecker)
        eraseCheckerHalf();  // checkerPattern anchored at (0, 0), written through the rows
    selectDrawingMode(0);

    switch (viewNumber) {
    case viewStreak:
        drawStreakView();
        break;
    case viewZoom:
        drawZoomView();
        break;
    case viewRipple:
        drawRippleView();
        break;
    case viewRelief:
        drawReliefView();
        break;
    default:
        break;
    }

    if (viewMirror == 1)
        mirrorLeftHalf();
    selectDrawingMode(1);
}
