// Drawing primitives shared by the shape painter, the palettes, the views and
// image loading: the drawing-mode convention, the four-fold mirrored copy and
// the fast filled disc.
#pragma once

#include <allegro.h>

#include <array>
#include <cstddef>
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

// The library's fastline from (x1, y1) to (x2, y2) on an 8-bit bitmap, pixel
// for pixel, written straight into the rows (solid drawing whatever the mode):
// cut to the clip rectangle as the library cuts it (when the bitmap clips),
// then walked from the first end along the longer axis (x when the two are
// equal). Coordinates of any size below 2^30 are cut exactly; the library's
// own arithmetic overflows long before that.
void fastLine(BITMAP* bmp, int x1, int y1, int x2, int y2, uint8_t colour);

// Lines walked by walkLine and fastLine are at most this long along their
// primary axis: bitmaps up to 1024 pixels a side.
constexpr int longestLine = 1023;
// ceil(2^32 / d) for d of 1..longestLine, and 0 for d = 0 (a line of no
// length steps by 0); filled at compile time.
extern const std::array<uint64_t, longestLine + 1> lineReciprocal;

// The library's Bresenham walk from (x1, y1) over adx columns and ady rows in
// the directions stepX and stepY (each 1 or -1), every pixel inside the
// bitmap: dp + 1 pixels along the primary axis (x when the two are equal, dp
// its distance, ds the other), the secondary stepping when the error term is
// not negative. Inline, with the differences given: the streak view draws
// tens of thousands of these a frame.
[[gnu::always_inline]] inline void walkLine(BITMAP* bmp, int x1, int y1, int adx, int ady, int stepX, int stepY,
                                            uint8_t colour);

// How walkLine walks; in the header because walkLine is inline, and for
// callers that keep a line's terms from frame to frame (the streak view).
namespace lineWalk {

// The walk in closed form, without a branch per pixel: after k steps along the
// primary axis the Bresenham error term has made floor((2 ds k + dp) / (2 dp))
// secondary steps (by induction on k: it steps exactly when that value grows).
// The value is carried in 32.32 fixed point, starting at 1/2 and growing by
// ds * ceil(2^32 / dp) / 2^32 a step; the excess over the exact value stays
// below dp^2 / 2^32, under the 1 / (2 dp) that separates a fraction of
// denominator 2 dp from the next whole number while dp <= 1290, so that its
// whole part is exact. Walking backwards the start is 1/2 - 2^-32 and the
// value falls, which floors to the same steps. The tests compare it with the
// error-term walk for every slope.
struct Secondary {
    int64_t start, step;
};

// The two halves of a Secondary: the start depends only on the secondary
// axis, the step on the secondary distance with its direction (ds or -ds) and
// on lineReciprocal of the primary distance.
inline int64_t secondaryStart(int s1, int stepS)
{
    return int64_t{s1} * (int64_t{1} << 32) + (int64_t{1} << 31) - (stepS > 0 ? 0 : 1);
}

inline int64_t secondaryStep(int signedDs, uint64_t dpReciprocal)
{
    return int64_t{signedDs} * static_cast<int64_t>(dpReciprocal);
}

inline Secondary secondary(int s1, int ds, int dp, int stepS)
{
    return {secondaryStart(s1, stepS), secondaryStep(stepS > 0 ? ds : -ds, lineReciprocal[dp])};
}

// Calls plot(i, s) for the dp + 1 (dp >= 0) places i = first, first + Stride,
// ... in order, s the secondary value at each. The places left over from
// whole fours come first, one test for an odd one and one for a pair, then
// four a turn, the loop's own test paid once per four: most lines are short,
// and a test for each leftover place costs more. The place is a 64-bit index
// tested against its end, so that the compiler walks it as it is, with no
// trip count to work out for each line.
template <int Stride, typename Plot>
[[gnu::always_inline]] inline void eachStep(std::ptrdiff_t first, int dp, Secondary secondary, Plot plot)
{
    const int n = dp + 1;
    const std::ptrdiff_t end = first + Stride * n;
    std::ptrdiff_t i = first;
    int64_t s = secondary.start;
    if (n & 1) {
        plot(i, s);
        s += secondary.step;
        i += Stride;
    }
    if (n & 2) {
        plot(i, s);
        plot(i + Stride, s + secondary.step);
        s += 2 * secondary.step;
        i += 2 * Stride;
    }
    for (; i != end; i += 4 * Stride) {  // end - i is a multiple of four strides here
        plot(i, s);
        plot(i + Stride, s + secondary.step);
        plot(i + 2 * Stride, s + 2 * secondary.step);
        plot(i + 3 * Stride, s + 3 * secondary.step);
        s += 4 * secondary.step;
    }
}

// Along x: pixel k at column x1 + StepX k of row s >> 32.
template <int StepX>
[[gnu::always_inline]] inline void alongX(unsigned char* const* lines, int x1, int dp, Secondary y, uint8_t colour)
{
    eachStep<StepX>(x1, dp, y, [lines, colour](std::ptrdiff_t x, int64_t s) { lines[s >> 32][x] = colour; });
}

// Along y: pixel k in row y1 + StepY k at column s >> 32.
template <int StepY>
[[gnu::always_inline]] inline void alongY(unsigned char* const* lines, int y1, int dp, Secondary x, uint8_t colour)
{
    eachStep<StepY>(y1, dp, x, [lines, colour](std::ptrdiff_t y, int64_t s) { lines[y][s >> 32] = colour; });
}

}  // namespace lineWalk

[[gnu::always_inline]] inline void walkLine(BITMAP* bmp, int x1, int y1, int adx, int ady, int stepX, int stepY,
                                            uint8_t colour)
{
    using namespace lineWalk;
    if (adx >= ady) {
        const Secondary y = secondary(y1, ady, adx, stepY);
        if (stepX > 0)
            alongX<1>(bmp->line, x1, adx, y, colour);
        else
            alongX<-1>(bmp->line, x1, adx, y, colour);
    } else {
        const Secondary x = secondary(x1, adx, ady, stepX);
        if (stepY > 0)
            alongY<1>(bmp->line, y1, ady, x, colour);
        else
            alongY<-1>(bmp->line, y1, ady, x, colour);
    }
}

// Fills the disc of `radius` about (x, y) on an 8-bit bitmap with the low byte
// of `colour`. In solid mode it writes whole spans into the rows: unclipped when
// the disc lies well inside the clip rectangle, else clipped to the whole
// bitmap (not to its clip rectangle). In other modes it calls circlefill.
// A negative radius draws nothing.
void fastCircleFill(BITMAP* bmp, int x, int y, int radius, int colour);
