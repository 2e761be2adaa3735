// Effects 1 to 4, which treat every pixel alike: drip, ray push, wave and tangent scatter.
#include "effects/effect_kinds.h"
#include "effects/scatter.h"
#include "state/canvas.h"
#include "state/random.h"

#include <allegro.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int centreX = canvasWidth / 2;
constexpr int centreY = canvasHeight / 2;

// The column terms of effects 3 and 4, 2 sin x and 2 cos x as floats and 2 tan x
// in full, worked out once rather than at every visited pixel.
struct ColumnTerms {
    float sin2[canvasWidth];
    float cos2[canvasWidth];
    double tan2[canvasWidth];
    ColumnTerms()
    {
        for (int x = 0; x < canvasWidth; x++) {
            sin2[x] = static_cast<float>(2.0 * std::sin(static_cast<double>(x)));
            cos2[x] = static_cast<float>(2.0 * std::cos(static_cast<double>(x)));
            tan2[x] = 2.0 * std::tan(static_cast<double>(x));
        }
    }
};

const ColumnTerms& columnTerms()
{
    static const ColumnTerms terms;
    return terms;
}

// Strictly inside the band ray push may touch: 3 < v < size - 3, tested on the float.
bool insideRayBand(float x, float y)
{
    return x > 3.0f && x < canvasWidth - 3 && y > 3.0f && y < canvasHeight - 3;
}

// The point `along` units along a ray (negative: away from the centre), moved to the centre.
RotatedPoint rayPoint(double c, double s, int along)
{
    const RotatedPoint turned = rotateBy(c, s, static_cast<float>(along), 0.0f);
    return {static_cast<float>(static_cast<double>(turned.x) + centreX),
            static_cast<float>(static_cast<double>(turned.y) + centreY)};
}

}  // namespace

void dripEffect()
{
    for (int strip = 0; strip < 16; strip++) {
        const int x = drawBelow(canvasWidth);
        const int width = drawBelow(12);
        const int shift = drawBelow(2);
        // The library clips to the source and the canvas's clip rectangle and
        // copies overlapping areas correctly.
        blit(canvas, canvas, x, 3, x, 4 + shift, width, canvasHeight);
    }
}

void rayPushEffect()
{
    for (int ray = 0; ray < 40; ray++) {
        // nextRandom() never reaches the bound; any value serves as a direction in radians.
        const float angle = static_cast<float>(drawBelow(6283185));
        const double c = std::cos(static_cast<double>(angle));
        const double s = std::sin(static_cast<double>(angle));
        // The inner neighbour of point i is point i + 1: carry it, and whether
        // it lies in the band, to the next step.
        RotatedPoint outer = rayPoint(c, s, -centreX);
        bool outerInside = insideRayBand(outer.x, outer.y);
        for (int i = 0; i < centreX; i++) {
            const RotatedPoint inner = rayPoint(c, s, i - centreX + 1);
            const bool innerInside = insideRayBand(inner.x, inner.y);
            if (outerInside && innerInside)
                canvas->line[static_cast<int>(outer.y)][static_cast<int>(outer.x)] =
                    canvas->line[static_cast<int>(inner.y)][static_cast<int>(inner.x)];
            outer = inner;
            outerInside = innerInside;
        }
    }
}

void waveScatterEffect()
{
    const ColumnTerms& columns = columnTerms();
    for (int y = 0; y < canvasHeight;) {
        uint8_t* row = canvas->line[y];
        const float sinY = static_cast<float>(2.0 * std::sin(static_cast<double>(y)));
        const float sinY4 = static_cast<float>(4.0 * sinY);
        for (int x = 0; x < canvasWidth;) {
            const float cosX = columns.cos2[x];
            const int r1 = drawBelow(2);
            const int r2 = drawBelow(2);
            const float a = static_cast<float>((x + static_cast<double>(sinY)) - r1 * (2.0 * cosX));
            const float b = static_cast<float>((y + static_cast<double>(cosX)) - r2 * static_cast<double>(sinY4));
            if (a > 0.0f && a < canvasWidth && b > 0.0f && b < canvasHeight)
                row[x] = canvas->line[static_cast<int>(b)][static_cast<int>(a)];
            x += drawBelow(6) + 1;
        }
        y += drawBelow(6) + 1;
    }
}

void tangentScatterEffect()
{
    const ColumnTerms& columns = columnTerms();
    for (int y = 0; y < canvasHeight;) {
        uint8_t* row = canvas->line[y];
        const double sinY = static_cast<float>(2.0 * std::sin(static_cast<double>(y)));
        const double cosY = static_cast<float>(2.0 * std::cos(static_cast<double>(y)));
        const double tanY = static_cast<float>(2.0 * std::tan(static_cast<double>(y)));
        for (int x = 0; x < canvasWidth;) {
            if (drawBelow(10) == 0) {
                row[x] = 0;
            } else {
                const double sinX = columns.sin2[x];
                const double cosX = columns.cos2[x];
                const double tanX = columns.tan2[x];
                const double sourceX = (x + ((((sinX + sinY) - cosX) + tanX) + cosY)) - tanY;
                const double sourceY = y + (((((sinY - sinX) - cosY) - cosX) + tanX) + tanY);
                int32_t fromX = 0, fromY = 0;
                if (scatterSourceIndex(sourceX, canvasWidth, fromX) && scatterSourceIndex(sourceY, canvasHeight, fromY))
                    row[x] = canvas->line[fromY][fromX];
            }
            x += drawBelow(7) + 1;
        }
        y += drawBelow(7) + 1;
    }
}
