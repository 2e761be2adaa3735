// The views' frame (background, view, mirror) and the streak, zoom and ripple views.
#include "views/views.h"

#include "palettes/animation.h"
#include "shapes/primitives.h"
#include "state/canvas.h"
#include "vector/vector.h"
#include "views/reciprocal.h"
#include "views/relief.h"
#include "views/tables.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

int32_t viewNumber;
int32_t viewBackground;
int32_t viewClearColour;
int32_t viewMirror;
uint32_t zoomCounter;

namespace {

constexpr int cx = canvasWidth / 2;
constexpr int cy = canvasHeight / 2;

// One colour-cycle step: add, keep the low byte, fold 129..255 back by 128.
constexpr uint8_t addWrapped(int v, int value)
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

// A streak end pair along one axis: the inner end, the distance to the outer
// one (with its direction, outer - inner, and without), whether both lie
// within the clip rectangle, and the line walk's terms for the axis: its
// start for when it is walked second, lineReciprocal of its length for when
// it is walked first (0 when not inside). A streak inside then costs its
// pixels and a few loads.
struct StreakSpan {
    int inner;
    int length, signedLength;
    bool inside;
    int64_t start;
    uint64_t reciprocal;
};

StreakSpan streakSpan(int centre, int offset, int low, int high, int a)
{
    const int inner = centre + offset / (256 + a), outer = centre + offset / (256 - a);
    const int length = std::abs(outer - inner);
    const bool inside = std::min(inner, outer) >= low && std::max(inner, outer) <= high;
    return {inner,
            length,
            outer - inner,
            inside,
            lineWalk::secondaryStart(inner, outer >= inner ? 1 : -1),
            inside && length <= longestLine ? lineReciprocal[length] : 0};
}

// The streak ends along one axis: a sample's ends depend only on its column
// or row and its a, given the sampling offset and the clip rectangle, so the
// divisions and the tests are done once for each pair, not for each streak,
// and again only when the axis' offset (which moves a pixel every few frames)
// or its clip bounds change.
template <int Samples>
struct StreakAxis {
    StreakSpan ends[Samples][maxStreakHalf + 1];
    int firstForward;  // the first sample at the centre or past it: its streaks run forwards or have no length
    bool filled = false;
    int offset, low, high;  // what the ends were filled for

    // Samples at 4, 7, ... about `centre`, moved by `by`, clipped to from..to.
    void fill(int centre, int by, int from, int to)
    {
        if (filled && offset == by && low == from && high == to)
            return;
        for (int i = 0; i < Samples; i++)
            for (int a = 0; a <= maxStreakHalf; a++)
                ends[i][a] = streakSpan(centre, (by + 4 + 3 * i - centre) * 256, from, to, a);
        firstForward = 0;
        while (firstForward < Samples && by + 4 + 3 * firstForward < centre)
            firstForward++;
        filled = true;
        offset = by;
        low = from;
        high = to;
    }
};
StreakAxis<streakColumns> streakColumnEnds;
StreakAxis<streakRows> streakRowEnds;

// The streaks of one stretch of a sample row whose samples all lie on one side
// of the centre, in a row on one side of it: each streak runs in the
// directions StepX and StepY or has no length along that axis, where the
// direction makes no difference. walkLine's choice of axis and its walks,
// with the terms taken from the ends.
template <int StepX, int StepY>
void drawStreakStretch(const uint8_t* sample, const uint8_t* end, const StreakSpan (*columnSpans)[maxStreakHalf + 1],
                       const StreakSpan* rowSpans, const uint8_t* half)
{
    BITMAP* const view = viewBuffer;
    // An unsigned a and a pointer that walks the columns: no widening or
    // multiplying to find a sample's ends.
    for (; sample < end; sample += 3, columnSpans++) {
        const uint8_t colour = *sample;
        if (colour == 0)
            continue;
        const unsigned a = half[colour];
        const StreakSpan& sx = (*columnSpans)[a];
        const StreakSpan& sy = rowSpans[a];
        if (!(sx.inside && sy.inside))
            fastLine(view, sx.inner, sy.inner, sx.inner + sx.signedLength, sy.inner + sy.signedLength, colour);
        else if (sx.length >= sy.length)
            lineWalk::alongX<StepX>(view->line, sx.inner, sx.length,
                                    {sy.start, lineWalk::secondaryStep(sy.signedLength, sx.reciprocal)}, colour);
        else
            lineWalk::alongY<StepY>(view->line, sy.inner, sy.length,
                                    {sx.start, lineWalk::secondaryStep(sx.signedLength, sy.reciprocal)}, colour);
    }
}

template <int StepY>
void drawStreakRow(int j, const uint8_t* half)
{
    const uint8_t* samples = canvas->line[4 + 3 * j] + 4;
    const int split = streakColumnEnds.firstForward;
    const StreakSpan* rowSpans = streakRowEnds.ends[j];
    drawStreakStretch<-1, StepY>(samples, samples + 3 * split, streakColumnEnds.ends, rowSpans, half);
    drawStreakStretch<1, StepY>(samples + 3 * split, samples + 3 * streakColumns, streakColumnEnds.ends + split,
                                rowSpans, half);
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
    uint8_t half[256];
    for (int p = 1; p < 256; p++)
        half[p] = static_cast<uint8_t>(streakTable[base + p] / 2);

    streakColumnEnds.fill(cx, ox, viewBuffer->cl, viewBuffer->cr - 1);
    streakRowEnds.fill(cy, oy, viewBuffer->ct, viewBuffer->cb - 1);
    for (int j = 0; j < streakRowEnds.firstForward; j++)
        drawStreakRow<-1>(j, half);
    for (int j = streakRowEnds.firstForward; j < streakRows; j++)
        drawStreakRow<1>(j, half);
}

// ---- zoom view ----

// A colour's pixels of one row all land in one target row, looked up when the
// colour first shows in the row. A target outside the picture is a scratch
// row that is never shown, so that the pixel loop has one test for both.
// Returns the target row's centre column.
uint8_t* zoomTargetCentre(int ny, uint64_t reciprocal)
{
    static uint8_t unseenRow[canvasWidth];
    const int sy = cy + divideByReciprocal(ny, reciprocal);
    return (sy > 0 && sy < canvasHeight - 1 ? viewBuffer->line[sy] : unseenRow) + cx;
}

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

    // Each colour's target centre, valid for the row it was looked up for:
    // comparing the row costs the pixel loop no more than testing for a null
    // pointer, and no table has to be cleared for each row.
    uint8_t* centre[256];
    int lookedUpFor[256];
    std::fill(std::begin(lookedUpFor), std::end(lookedUpFor), -1);
    for (int y = 2; y <= canvasHeight - 3; y++) {
        const int ny = (y - cy) * 256;
        const uint8_t* row = canvas->line[y];
        // Left of the centre the numerators are negative, from it on not: a
        // loop for each side on the distance from the centre, each with the one
        // bound its side can cross. The quotient stays unsigned and 64 bits
        // wide, so that the bound is one comparison and the store takes it as
        // an index as it is; unrolled, so that the loop's own test is paid once
        // per two pixels.
        uint64_t distance = uint64_t{cx - 2} * 256;
#pragma GCC unroll 2
        for (int x = 2; x < cx; x++, distance -= 256) {
            const int c = row[x];
            if (lookedUpFor[c] != y) {
                lookedUpFor[c] = y;
                centre[c] = zoomTargetCentre(ny, reciprocal[c]);
            }
            const uint64_t q = quotientNonNegative(distance, reciprocal[c]);
            if (q < uint64_t{cx})  // column cx - q > 0
                *(centre[c] - q) = static_cast<uint8_t>(c);
        }
        distance = 0;
#pragma GCC unroll 2
        for (int x = cx; x <= canvasWidth - 3; x++, distance += 256) {
            const int c = row[x];
            if (lookedUpFor[c] != y) {
                lookedUpFor[c] = y;
                centre[c] = zoomTargetCentre(ny, reciprocal[c]);
            }
            const uint64_t q = quotientNonNegative(distance, reciprocal[c]);
            if (q < uint64_t{cx - 1})  // column cx + q < canvasWidth - 1
                centre[c][q] = static_cast<uint8_t>(c);
        }
    }
}

// ---- ripple view ----

constexpr int ringCount = 8;
constexpr int largestRing = canvasWidth / 10;
constexpr int stampSize = 2 * largestRing + 1;

// The eight nested discs of a blob added at once: the stamp counts, for each
// pixel about the blob's centre, how many of the discs cover it.
struct RippleStamp {
    uint8_t count[stampSize][stampSize] = {};
    int left[stampSize], right[stampSize];  // columns of each stamp row that any disc covers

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
    }
};

const RippleStamp& rippleStamp()
{
    static const RippleStamp stamp;
    return stamp;
}

// The colour after n additions of 1 (addWrapped), in a form the compiler turns
// into vector code. One addition takes 255 to 0 and every other value into
// 1..128, where each further one turns the cycle a place; so for n >= 1 the
// result is (v + n - 1) mod 128, plus 1, except from 255, which gives n - 1.
// Worked in bytes (only the low seven bits of v + n - 1 count), so that the
// vectoriser takes 16 pixels at a time instead of 4.
constexpr uint8_t afterAdding(uint8_t v, uint8_t n)
{
    const uint8_t turned = static_cast<uint8_t>(((v + n - 1) & 127) + 1);
    const uint8_t added = v == 255 ? static_cast<uint8_t>(n - 1) : turned;
    return n == 0 ? v : added;
}

constexpr bool afterAddingIsRepeatedAddition()
{
    for (int v = 0; v < 256; v++) {
        int repeated = v;
        for (int n = 0; n <= ringCount; repeated = addWrapped(repeated, 1), n++)
            if (afterAdding(static_cast<uint8_t>(v), static_cast<uint8_t>(n)) != repeated)
                return false;
    }
    return true;
}
static_assert(afterAddingIsRepeatedAddition(), "the closed form adds as addWrapped does");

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
        const uint8_t* counts = stamp.count[sr] + largestRing - x;
        for (int px = first; px <= last; px++)
            out[px] = afterAdding(out[px], counts[px]);
    }
}

// The canvas over viewBuffer, its empty pixels (colour 0) leaving what is
// there, as the library's masked blit does; written as a select over whole
// rows, which the compiler vectorises.
void copyPainted()
{
    for (int y = 0; y < canvasHeight; y++) {
        const uint8_t* in = canvas->line[y];
        uint8_t* out = viewBuffer->line[y];
        for (int x = 0; x < canvasWidth; x++)
            out[x] = in[x] != 0 ? in[x] : out[x];
    }
}

void drawRippleView()
{
    if (viewBackground == backgroundCleared)
        blit(canvas, viewBuffer, 0, 0, 0, 0, canvasWidth, canvasHeight);
    else
        copyPainted();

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

// Which pixels of a row the checker keeps, for even and odd rows: 255 where
// x + y is odd.
struct CheckerKeep {
    uint8_t of[2][canvasWidth];
    CheckerKeep()
    {
        for (int parity = 0; parity < 2; parity++)
            for (int x = 0; x < canvasWidth; x++)
                of[parity][x] = (x + parity) % 2 != 0 ? 255 : 0;
    }
};

// A mask over whole rows, which the compiler vectorises (every second byte
// alone it stores one at a time).
void eraseCheckerHalf()
{
    static const CheckerKeep keep;
    for (int y = 0; y < canvasHeight; y++) {
        uint8_t* row = viewBuffer->line[y];
        const uint8_t* mask = keep.of[y & 1];
        for (int x = 0; x < canvasWidth; x++)
            row[x] &= mask[x];
    }
}

// Eight pixels at a time: the bytes of a word reversed land in the mirrored
// place, whichever the machine's byte order (cx is a multiple of 8).
void mirrorLeftHalf()
{
    static_assert(cx % 8 == 0, "the mirror moves whole words");
    for (int y = 0; y < canvasHeight; y++) {
        uint8_t* row = viewBuffer->line[y];
        for (int x = 0; x < cx; x += 8) {
            uint64_t word;
            std::memcpy(&word, row + x, 8);
            word = __builtin_bswap64(word);
            std::memcpy(row + canvasWidth - 8 - x, &word, 8);
        }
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

    if (viewMirror == 1) {
        if (vectorPathOn())
            mirrorRowHalves(viewBuffer->line, canvasHeight, canvasWidth);
        else
            mirrorLeftHalf();
    }
    selectDrawingMode(1);
}
