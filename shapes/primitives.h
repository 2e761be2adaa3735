// Drawing primitives shared by the shape painter, the palettes, the views and
// image loading: the drawing-mode convention, the four-fold mirrored copy and
// the fast filled disc.
#pragma once

#include <allegro.h>

#include <cstdint>

// The engine's drawing pattern: 1 solid, 2 masked-pattern drawing through
// densePattern. Written only by the frame controller, which then calls
// selectDrawingMode(1).
extern int32_t patternNumber;

// The start of a run: solid drawing (patternNumber 1), selected. Called by startEngine.
void resetDrawingMode();

// Sets the library's drawing mode: 0 selects solid drawing; 1 selects the
// engine's convention, the mode patternNumber names (pattern anchored at 0, 0).
// Every operation that switches to solid for a moment calls this with 1 before
// it returns.
void selectDrawingMode(int mode);

// Copies the non-zero pixels of the halfBuffer rectangle (x, y, w, h) into the
// canvas four times, mirrored about column 320 and row 240: (j, i) lands at
// (j + 1, i + 1), (639 - j, i + 1), (j + 1, 479 - i) and (639 - j, 479 - i).
// Row 0 and column 0 of halfBuffer are never copied. Writes rows directly,
// ignoring the drawing mode and the clip rectangle.
void mirrorHalfBuffer(int x, int y, int w, int h);

// Walks the midpoint disc of `radius` (at least 0), calling span(dy, w) for the
// span of row centre + dy that reaches from centre - w to centre + w. No row
// comes twice. Shared by fastCircleFill and the ripple view's discs.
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

// Fills the disc of `radius` about (x, y) on an 8-bit bitmap with the low byte
// of `colour`. In solid mode it writes whole spans into the rows: unclipped when
// the disc lies well inside the clip rectangle, else clipped to the whole
// bitmap (not to its clip rectangle). In other modes it calls circlefill.
// A negative radius draws nothing.
void fastCircleFill(BITMAP* bmp, int x, int y, int radius, int colour);
