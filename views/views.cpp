#include "views/views.h"

#include "engine/engine.h"
#include "palettes/animation.h"
#include "shapes/primitives.h"
#include "views/reciprocal.h"
#include "views/relief.h"
#include "views/tables.h"

#include <algorithm>
#include <cstring>

int32_t viewNumber = 0;
int32_t viewBackground = 0;
int32_t viewClearColour = 0;
int32_t viewMirror = 0;
uint32_t zoomCounter = 0;

namespace {

constexpr int cx = canvasWidth / 2;
constexpr int cy = canvasHeight / 2;

// Walks the midpoint disc of `radius`, calling span(dy, w) for the span of row
// centre + dy that reaches from centre - w to centre + w. No row comes twice.
template <typename Span>
void walkDisc(int radius, Span span)
{
    int u = 0, w = radius;
    int err = 1 - radius, stepA = 3, stepB = 5 - 2 * radius;
    while (u <= w) {
        span(-u, w);
        if (u != 0)
            span(u, w);
        if (err < 0) {
            err += stepA;
            stepA += 2;
            stepB += 2;
        } else {
            if (u != w) {
                span(-w, u);
                if (w != 0)
                    span(w, u);
            }
            err += stepB;
            stepA += 2;
            stepB += 4;
            w--;
        }
        u++;
    }
}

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
    return static_cast<int>(std::clamp(offset, -wobbleLimit, wobbleLimit));
}

void drawStreakView()
{
    wobbleVX = static_cast<float>(wobbleX > 0 ? wobbleVX - 0.009 : wobbleVX + 0.009);
    wobbleVY = static_cast<float>(wobbleY > 0 ? wobbleVY - 0.009 : wobbleVY + 0.009);
    wobbleX += wobbleVX;
    wobbleY += wobbleVY;
    const int ox = truncatedOffset(wobbleX), oy = truncatedOffset(wobbleY);

    // cyclePos lies in 1..128; anything else is held to the table's end.
    const float position = cyclePos;
    const int base = position >= 0.0f ? static_cast<int>(std::min(position, 144.0f)) : 0;
    int inner[256], outer[256];
    for (int p = 1; p < 256; p++) {
        const int a = streakTable[base + p] / 2;
        inner[p] = 256 + a;
        outer[p] = 256 - a;
    }

    for (int r = 4; r < canvasHeight - 4; r += 3) {
        const uint8_t* row = canvas->line[r];
        const int dy = (oy + r - cy) * 256;
        for (int c = 4; c < canvasWidth - 4; c += 3) {
            const int p = row[c];
            if (p == 0)
                continue;
            const int dx = (ox + c - cx) * 256;
            fastline(viewBuffer, cx + dx / inner[p], cy + dy / inner[p], cx + dx / outer[p], cy + dy / outer[p], p);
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
        const uint8_t* row = canvas->line[y];
        const int ny = (y - cy) * 256;
        for (int x = 2; x <= canvasWidth - 3; x++) {
            const uint8_t c = row[x];
            const int sy = cy + divideByReciprocal(ny, reciprocal[c]);
            if (sy <= 0 || sy >= canvasHeight - 1)
                continue;
            const int sx = cx + divideByReciprocal((x - cx) * 256, reciprocal[c]);
            if (sx <= 0 || sx >= canvasWidth - 1)
                continue;
            viewBuffer->line[sy][sx] = c;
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
    if (viewBackground == 0)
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
    if (viewNumber == 0)
        return;
    if (viewBackground == 0)
        clear_to_color(viewBuffer, viewClearColour);
    else if (viewBackground == 2)
        eraseCheckerHalf();  // the pattern of checkerPattern anchored at (0, 0)
    selectDrawingMode(0);

    switch (viewNumber) {
    case 1:
        drawStreakView();
        break;
    case 2:
        drawZoomView();
        break;
    case 3:
        drawRippleView();
        break;
    case 4:
        drawReliefView();
        break;
    default:
        break;
    }

    if (viewMirror == 1)
        mirrorLeftHalf();
    selectDrawingMode(1);
}
