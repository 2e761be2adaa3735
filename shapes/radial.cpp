// The radial kinds (sunburst, swirl, rings, spline) and the colour shift.
// The radial kinds become four-fold by drawing once into halfBuffer; the colour
// shift moves the indices already in the canvas.
#include "shapes/kinds.h"
#include "shapes/primitives.h"
#include "shapes/switches.h"
#include "state/canvas.h"
#include "state/pass.h"
#include "state/random.h"

#include <allegro.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Draws a radial shape about (x, y): straight into canvas, or, four-fold, into
// halfBuffer about the centre folded into the top-left quarter and then
// mirrored. The shape covers the square (x - reach, y - reach) of `extent`
// pixels a side; draw(target, x, y) paints it.
template <typename Draw>
void drawRadial(int x, int y, int reach, int extent, Draw draw)
{
    if (!drawsFourFold()) {
        draw(canvas, x, y);
        return;
    }
    if (x >= canvasWidth / 2)
        x = canvasWidth - x;
    if (y >= canvasHeight / 2)
        y = canvasHeight - y;
    const int rx = x - reach, ry = y - reach;
    // One column and row more than the region, solid so that the pattern leaves no stale pixels.
    selectDrawingMode(0);
    rectfill(halfBuffer, rx, ry, rx + extent, ry + extent, 0);
    selectDrawingMode(1);
    draw(halfBuffer, x, y);
    mirrorHalfBuffer(rx, ry, extent, extent);
}

// The sunburst radius: even and never a multiple of 10, so that the rim steps
// evenly through the angles.
int sunburstRadius(int size)
{
    int n = size;
    if (n % 2 != 0)
        n++;
    if (n % 20 == 0)
        n += 4;
    int m = n / 2;
    if (m % 2 != 0)
        m++;
    if (2 * m % 20 == 0)
        n -= 2;
    int r = n / 2;
    if (r % 2 != 0)
        r++;
    return r;
}

// Index 0 and 129 are not cycle colours; the radial kinds use 1 instead.
int cycleIndex(int index)
{
    return index == 0 || index == 129 ? 1 : index;
}

// The colour `perRadian` indices per radian of `angle` further along the cycle.
int angleIndex(double perRadian, float angle, int colour)
{
    double c = perRadian * angle + colour;
    if (c > 128)
        c -= 128;
    return static_cast<int>(c);
}

bool inBrightQuarter(float angle)
{
    return (angle >= 0.0 && angle <= 1.6) || (angle >= 3.2 && angle <= 4.8);
}

// Point (x + r sin a, y + r cos a), each truncated after the addition.
int alongX(int x, double r, double a)
{
    return static_cast<int>(x + r * std::sin(a));
}
int alongY(int y, double r, double a)
{
    return static_cast<int>(y + r * std::cos(a));
}

// The colour shift's mapping of one canvas index, chosen once per stamp.
struct ShiftTable {
    uint8_t next[256];
    ShiftTable(bool down, bool fillEmpty)
    {
        next[0] = fillEmpty ? 1 : 0;
        for (int v = 1; v < 256; v++) {
            if (v == 129 || v == 130)
                next[v] = static_cast<uint8_t>(v);
            else if (down)
                next[v] = static_cast<uint8_t>(v - 1 < 1 ? 128 : v - 1);
            else
                next[v] = static_cast<uint8_t>(v + 1 > 128 ? 1 : v + 1);
        }
    }
};

// Shifts canvas columns left..right of row i, and with fourFold their mirror
// images about column 320 and row 240 too. Only columns 3..637 are reached.
void shiftSpan(const ShiftTable& table, int i, int left, int right, bool fourFold)
{
    left = std::max(left, 3);
    right = std::min(right, canvasWidth - 3);
    uint8_t* row = canvas->line[i];
    if (!fourFold) {
        for (int l = left; l <= right; l++)
            row[l] = table.next[row[l]];
        return;
    }
    uint8_t* mirrorRow = canvas->line[canvasHeight - i];
    for (int l = left; l <= right; l++) {
        const int m = canvasWidth - l;
        row[l] = table.next[row[l]];
        row[m] = table.next[row[m]];
        mirrorRow[l] = table.next[mirrorRow[l]];
        mirrorRow[m] = table.next[mirrorRow[m]];
    }
}

}  // namespace

void paintSunburst(int x, int y, int size, int colour)
{
    const int r = sunburstRadius(size);
    const float step = static_cast<float>(0.032 / (2 * r));
    const bool bright = shapeStyleB == 1;
    drawRadial(x, y, r, 2 * r + 1, [&](BITMAP* target, int cx, int cy) {
        float angle = 0.0f;
        int lastX = 0, lastY = 0;
        do {
            const int ex = alongX(cx, r, angle), ey = alongY(cy, r, angle);
            // Neighbouring angles mostly reach the same rim pixel: one line is enough.
            if (ex != lastX || ey != lastY) {
                lastX = ex;
                lastY = ey;
                int ci = angleIndex(20.0, angle, colour);
                if (bright && inBrightQuarter(angle)) {
                    ci += 64;
                    if (ci > 128)
                        ci -= 128;
                }
                line(target, cx, cy, ex, ey, cycleIndex(ci));
            }
            angle += step;
        } while (angle <= 6.285);
    });
}

void paintSwirl(int x, int y, int size, int colour)
{
    const int q = size / 4;
    if (shapeStyleA == 1) {
        drawRadial(x, y, size / 2, size + 1, [&](BITMAP* target, int cx, int cy) {
            float angle = 3.2f;
            do {
                const int ci = cycleIndex(angleIndex(10.0, angle, colour));
                const int ci2 = ci - 32 > 0 ? ci - 32 : ci - 32 + 128;
                const int dx = static_cast<int>(q * std::sin(static_cast<double>(angle)));
                const int dy = static_cast<int>(q * std::cos(static_cast<double>(angle)));
                fastCircleFill(target, cx + dx, cy + dy, q, ci);
                fastCircleFill(target, cx - dx, cy - dy, q, ci2);
                angle -= 0.05;
            } while (angle >= 0.0f);
        });
    } else {
        const int chord = 2 * size / 3;
        drawRadial(x, y, chord, 2 * size + 1, [&](BITMAP* target, int cx, int cy) {
            float angle = 3.2f;
            do {
                const int ci = cycleIndex(angleIndex(10.0, angle, colour));
                // Each chord spans one radian, turned by chordSpin.
                const double a1 = static_cast<double>(angle + chordSpin) + 0.5;
                const double a2 = static_cast<double>(angle) - 0.5 + chordSpin;
                line(target, alongX(cx, chord, a1), alongY(cy, chord, a1), alongX(cx, chord, a2),
                     alongY(cy, chord, a2), ci);
                angle -= 0.025;
            } while (angle >= 0.0f);
        });
    }
    if (shapeStyleB == 1)
        chordSpin += 0.4;
}

void paintRings(int x, int y, int size, int colour, float step)
{
    const int half = size / 2, q = size / 4;
    if (shapeStyleB == 1)
        step = 0.9f;
    drawRadial(x, y, half, size + 4, [&](BITMAP* target, int cx, int cy) {
        float c = static_cast<float>(colour);
        for (int i = half; i >= q; i--) {
            c -= step;
            if (static_cast<int>(c) <= 1)
                c = 128.0f;
            fastCircleFill(target, cx, cy, i, static_cast<int>(c));
        }
        for (int i = q; i >= 0; i--) {
            c += step;
            if (static_cast<int>(c) >= 128)
                c = 1.0f;
            fastCircleFill(target, cx, cy, i, static_cast<int>(c));
        }
    });
}

void paintSpline(int x, int y, int size, int colour)
{
    const int h = std::max(size / 2, 4);
    drawRadial(x, y, h, 2 * h + 1, [&](BITMAP* target, int cx, int cy) {
        int points[8] = {cx, cy};
        for (int k = 2; k < 8; k += 2) {
            points[k] = cx + 2 * (nextRandom() % h) - h;
            points[k + 1] = cy + 2 * (nextRandom() % h) - h;
        }
        spline(target, points, colour);
    });
}

void paintColourShift(int x0, int y0, int size)
{
    const ShiftTable table(shiftHeld, shapeStyleA == 1);
    const int q = size / 4, half = size / 2;
    const bool fourFold = drawsFourFold();
    int start = x0 - q;
    if (fourFold) {
        if (start >= canvasWidth / 2)
            start = canvasWidth - half - start - size;
        if (y0 >= canvasHeight / 2)
            y0 = canvasHeight - y0 - size;
    }
    const int top = std::max(y0, 3), bottom = std::min(y0 + size, canvasHeight - 3);
    for (int i = top; i <= bottom; i++) {
        const int h = i - y0;
        const int t = h < half ? (size - h) / 2 : h / 2;
        // Column start + g reaches start + g + t while g < half, start + g + half - t after.
        shiftSpan(table, i, start + t, start + half - 1 + t, fourFold);
        shiftSpan(table, i, start + 2 * half - t, start + size + half - t, fourFold);
    }
}
