// The solid kinds: discs, squares, triangles and the four polygon figures.
// They draw straight into the canvas in the drawing mode in force, each with an
// optional inner figure in a second colour.
#include "shapes/kinds.h"
#include "shapes/primitives.h"
#include "shapes/switches.h"
#include "state/canvas.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>

namespace {

// A copy of a figure with its x coordinates mirrored about column 320 and/or
// its y coordinates about row 240.
struct Flip {
    bool x, y;
    int fx(int v) const { return x ? canvasWidth - v : v; }
    int fy(int v) const { return y ? canvasHeight - v : v; }
};

// The four copies, in drawing order: unchanged, x mirrored, y mirrored, both.
const Flip flips[4] = {{false, false}, {true, false}, {false, true}, {true, true}};

int copies()
{
    return drawsFourFold() ? 4 : 1;
}

// Under shapeStyleB the outer colour runs the cycle backwards.
int outerColour(int colour)
{
    return shapeStyleB == 1 ? 129 - colour : colour;
}

// The inner figures' colour: 1, or under shapeStyleB eight indices ahead of
// shapeColour, limited to 1..128.
int innerColour()
{
    if (shapeStyleB != 1)
        return 1;
    const double c = std::trunc(static_cast<double>(shapeColour) + 8.0);
    return static_cast<int>(std::clamp(c, 1.0, 128.0));
}

// Up to twelve vertices, as x0, y0, x1, y1, ...
struct Vertices {
    int xy[24];
    int count;  // vertices, not coordinates
    template <typename... Coordinates>
    Vertices(Coordinates... c) : xy{c...}, count(sizeof...(c) / 2)
    {
    }
};

// The vertices of polygon figure `kind` in the square of `size` at (0, 0).
Vertices figureVertices(int kind, int size, bool inner)
{
    const int half = size / 2, q = size / 4, r = size - q;
    switch (kind) {
    case shapeDiamond: {
        const int t = inner ? size / 6 : 0;
        return {half, t, size - t, half, half, size - t, t, half};
    }
    case shapeHexagon: {
        const int t = inner ? size / 11 : 0;
        return {q + t, t, r - t, t, size - t, half, r - t, size - t, q + t, size - t, t, half};
    }
    case shapeFivePointedStar: {
        const int t = inner ? 2 * size / 27 : 0, t2 = 2 * t;
        return {half, t,                  r - t, q + t,     size - t2, q + t,     r - t, half,
                size - t2, size - t2,     half, r - t,      t2, size - t2,        q + t, half,
                t2, q + t,                q + t, q + t};
    }
    default: {
        const int t = inner ? 2 * size / 27 : 0, t2 = 2 * t;
        return {half, t,                  r - t, q + t,     size - t2, q + t,     r - t, half,
                size - t2, r - t,         r - t, r - t,     half, size - t,       q + t, r - t,
                t2, r - t,                q + t, half,      t2, q + t,            q + t, q + t};
    }
    }
}

// One polygon figure, upright, in the square of `size` whose top-left is (x0, y0).
void paintFigure(int kind, int x0, int y0, int size, int colour, bool inner)
{
    const int figureColour = inner ? innerColour() : outerColour(colour);
    Vertices v = figureVertices(kind, size, inner);
    for (int k = 0; k < v.count; k++) {
        v.xy[2 * k] += x0;
        v.xy[2 * k + 1] += y0;
    }
    const bool diamond = kind == shapeDiamond;
    if (diamond && inner && shapeStyleB == 1) {
        // The inner diamond becomes a kite reaching to the canvas centre.
        v.xy[0] = canvasWidth / 2;
        v.xy[1] = canvasHeight / 2;
    }
    polygon(canvas, v.count, v.xy, figureColour);
    if (diamond)  // the fill leaves out the bottom corner
        putpixel(canvas, v.xy[4], v.xy[5], figureColour);
}

}  // namespace

void paintDiscs(int x, int y, int size, int colour)
{
    const int n = copies();
    const int outer = outerColour(colour);
    for (int k = 0; k < n; k++)
        fastCircleFill(canvas, flips[k].fx(x), flips[k].fy(y), size / 2, outer);
    if (shapeInner != 1)
        return;
    const int inner = innerColour();
    for (int k = 0; k < n; k++)
        fastCircleFill(canvas, flips[k].fx(x), flips[k].fy(y), 2 * size / 5, inner);
}

void paintSquares(int x0, int y0, int size, int colour)
{
    const int n = copies();
    const int outer = outerColour(colour);
    for (int k = 0; k < n; k++) {
        const Flip& f = flips[k];
        rectfill(canvas, f.fx(x0), f.fy(y0), f.fx(x0 + size), f.fy(y0 + size), outer);
    }
    if (shapeInner != 1)
        return;
    // The corners cross over: the fill between them is the square inset by size - m.
    const int m = 5 * size / 6;
    const int inner = innerColour();
    for (int k = 0; k < n; k++) {
        const Flip& f = flips[k];
        rectfill(canvas, f.fx(x0 + m), f.fy(y0 + m), f.fx(x0 + size - m), f.fy(y0 + size - m), inner);
    }
}

void paintTriangles(int x0, int y0, int size, int colour)
{
    const int n = copies();
    const int xm = x0 + size / 2;
    const int outer = outerColour(colour);
    for (int k = 0; k < n; k++) {
        const Flip& f = flips[k];
        triangle(canvas, f.fx(x0), f.fy(y0 + size), f.fx(xm), f.fy(y0), f.fx(x0 + size), f.fy(y0 + size), outer);
    }
    if (shapeInner != 1)
        return;
    const int t = size / 6;
    const int inner = innerColour();
    for (int k = 0; k < n; k++) {
        const Flip& f = flips[k];
        triangle(canvas, f.fx(x0 + t), f.fy(y0 + size - t), f.fx(xm), f.fy(y0 + t), f.fx(x0 + size - t),
                 f.fy(y0 + size - t), inner);
    }
}

void paintPolygonShape(int x, int y, int size, int colour, int kind)
{
    if (kind < shapeDiamond || kind > shapeSixPointedStar)
        return;
    const int half = size / 2;
    const int x0 = x - half, y0 = y - half;
    // Copies are moved to the mirrored places, not flipped: every figure stays upright.
    const int xs[4] = {x0, canvasWidth - x0 - size, x0, canvasWidth - x0 - size};
    const int ys[4] = {y0, y0, canvasHeight - y0 - size, canvasHeight - y0 - size};
    const int n = copies();
    for (int k = 0; k < n; k++)
        paintFigure(kind, xs[k], ys[k], size, colour, false);
    if (shapeInner == 1)
        for (int k = 0; k < n; k++)
            paintFigure(kind, xs[k], ys[k], size, colour, true);
}
