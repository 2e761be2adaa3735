// The shape painter: the stamp point's colour, jitter, orbit and grid, and the dispatch to the kinds.
#include "shapes/shapes.h"

#include "shapes/kinds.h"
#include "state/random.h"

#include <cmath>

namespace {

// The grid's last row top and column left.
constexpr int gridBottom = 560;
constexpr int gridRight = 720;

// The first grid line v = -s, 0, s, ... (up to `limit`) with v <= value <= v + s.
bool gridLine(int value, int s, int limit, int& line)
{
    for (int v = -s; v <= limit; v += s)
        if (v <= value && value <= v + s) {
            line = v;
            return true;
        }
    return false;
}

// Moves the point to the top-left of the first grid cell, scanned row by row,
// that holds it; a point in no cell stays where it is.
void snapToGrid(int& x, int& y)
{
    static const int steps[] = {0, 10, 20, 40};
    if (shapeGrid < 1 || shapeGrid > 3)
        return;
    const int s = steps[shapeGrid];
    int u = 0, v = 0;
    // Every row spans the same columns, so the row-major scan's first hit is the
    // first row and the first column that hold the point.
    if (gridLine(y, s, gridBottom, v) && gridLine(x, s, gridRight, u)) {
        x = u;
        y = v;
    }
}

}  // namespace

void paintShape(int x, int y, int size)
{
    shapeColour += shapeColourStep;
    if (static_cast<int>(shapeColour) > 128)
        shapeColour -= 128;

    if (shapeJitter == 1) {
        // Five draws, in this order.
        const int dx1 = nextRandom() % size;
        const int dx2 = nextRandom() % size;
        x += dx1 - dx2;
        const int dy1 = nextRandom() % size;
        const int dy2 = nextRandom() % size;
        y += dy1 - dy2;
        size = nextRandom() % size + 1;
    }

    if (shapeOrbit == 1) {
        shapeOrbitAngle += 0.075;
        x = static_cast<int>(x + size * std::sin(static_cast<double>(shapeOrbitAngle)));
        y = static_cast<int>(y + size * std::cos(static_cast<double>(shapeOrbitAngle)));
    }

    const int colour = static_cast<int>(shapeColour);
    // The radial kinds run through the cycle twice as fast, on even indices.
    const int doubled = 2 * colour > 128 ? 2 * colour - 128 : 2 * colour;

    snapToGrid(x, y);

    const int half = size >> 1;
    switch (shapeKind) {
    case shapeSunburst:
        paintSunburst(x, y, size, doubled);
        break;
    case shapeSwirl:
        paintSwirl(x, y, size, doubled);
        break;
    case shapeRings:
        paintRings(x, y, size, doubled, 0.25f);
        break;
    case shapeColourShift:
        paintColourShift(x - half, y - half, size);
        break;
    case shapeSpline:
        paintSpline(x, y, size, colour);
        break;
    case shapeDiscs:
        paintDiscs(x, y, size, colour);
        break;
    case shapeSquares:
        paintSquares(x - half, y - half, size, colour);
        break;
    case shapeTriangles:
        paintTriangles(x - half, y - half, size, colour);
        break;
    case shapeDiamond:
    case shapeHexagon:
    case shapeFivePointedStar:
    case shapeSixPointedStar:
        paintPolygonShape(x, y, size, colour, shapeKind);
        break;
    default:
        break;  // kinds without a figure leave the canvas as it is
    }
}
