/*
 * Tests that the radial painters (sunburst, swirl, rings, spline and colour shift) put the
 * expected palette indices on the fixture's 8-bit canvas. The painters read shared globals
 * (shapeStyleA, shapeStyleB, shapeMirror, chordSpin, patternNumber, shiftHeld), so each test sets
 * the ones it depends on before painting. Expected colours are checked against cycled, which wraps
 * indices within 1..128. Under four-fold mirroring the tests expect a shape drawn about a folded
 * centre to show up, copied, in all four quarters of the canvas.
 */
#include "shapes/kinds.h"
#include "state/random.h"
#include "tests/shapes/shape_fixture.h"

#include <cmath>
#include <cstdlib>
#include <functional>

namespace {

using RadialTest = ShapeTest;

// One step further along the 1..128 cycle.
int cycled(int index, int steps)
{
    // Wraps within 1..128 and takes a negative step as well: index 100 plus 64 steps gives (99 +
    // 64) % 128 + 1 = 36, and 128 plus one step gives 1.
    return (index - 1 + steps) % 128 + 1;
}

TEST_F(RadialTest, SunburstRadiusIsEvenAndNeverAMultipleOfTen)
{
    // Each pair is a size and the radius expected for it, so size 40 gives 22 rather than 20. The
    // painted box's top and bottom rows pin that radius from both sides.
    const std::pair<int, int> cases[] = {{20, 12}, {32, 16}, {40, 22}, {91, 46}, {1, 2},
                                         {9, 6},   {17, 8},  {37, 18}, {59, 32}};
    for (auto [size, radius] : cases) {
        clear_bitmap(canvas);
        paintSunburst(320, 240, size, 50);
        // Angle 0 points straight down and reaches the rim exactly in its start colour.
        EXPECT_EQ(at(canvas, 320, 240 + radius), 50) << "size " << size;
        const Box box = paintedBox(canvas);
        EXPECT_EQ(box.bottom, 240 + radius) << "size " << size;
        EXPECT_EQ(box.top, 240 - radius) << "size " << size;
    }
}

TEST_F(RadialTest, SunburstStyleBShiftsTwoQuartersBy64)
{
    paintSunburst(320, 240, 60, 100);
    const auto plain = pixels(canvas);
    clear_bitmap(canvas);
    shapeStyleB = 1;
    paintSunburst(320, 240, 60, 100);
    struct Probe {
        double angle;
        bool shifted;
    };
    // Probe offsets are 25·sin(angle) for x and 25·cos(angle) for y, so angle 0 points down. 0.8
    // lands at (337, 257) and 4.0 at (301, 223); these quarters shift, while 2.4 (336, 221) and
    // 5.5 (302, 257) do not.
    const Probe probes[] = {{0.8, true}, {2.4, false}, {4.0, true}, {5.5, false}};
    for (const Probe& p : probes) {
        const int x = 320 + static_cast<int>(25 * std::sin(p.angle));
        const int y = 240 + static_cast<int>(25 * std::cos(p.angle));
        const int before = plain[y * canvasWidth + x];
        // A background probe would be 0 in both paintings and would pass without checking
        // anything.
        ASSERT_NE(before, 0);
        EXPECT_EQ(at(canvas, x, y), p.shifted ? cycled(before, 64) : before) << "angle " << p.angle;
    }
}

TEST_F(RadialTest, SwirlSecondChainRuns32Behind)
{
    // The last pair of discs, at angle 0: the first below the centre, the second above.
    const std::pair<int, int> cases[] = {{40, 8}, {20, 116}, {32, 128}, {100, 68}};
    shapeStyleA = 1;
    for (auto [first, second] : cases) {
        clear_bitmap(canvas);
        paintSwirl(200, 200, 40, first);
        EXPECT_EQ(at(canvas, 200, 210), first);
        EXPECT_EQ(at(canvas, 200, 190), second) << "first " << first;
    }
}

TEST_F(RadialTest, SwirlChordsTurnWithChordSpinUnderStyleB)
{
    struct Case {
        int styleA, styleB;
        float growth;
    };
    // Growth is the spin after two paints: 0.4 per paint whenever style B is set, whatever style A
    // is, and none without it.
    const Case cases[] = {{0, 0, 0.0f}, {0, 1, 0.8f}, {1, 1, 0.8f}, {1, 0, 0.0f}};
    for (const Case& c : cases) {
        chordSpin = 0.0f;
        shapeStyleA = c.styleA;
        shapeStyleB = c.styleB;
        paintSwirl(200, 200, 40, 10);
        paintSwirl(200, 200, 40, 10);
        EXPECT_NEAR(chordSpin, c.growth, 1e-6) << c.styleA << c.styleB;
    }

    // The chords of radius 2 size / 3 stay inside that circle, and the spin turns them.
    shapeStyleA = shapeStyleB = 0;
    clear_bitmap(canvas);
    chordSpin = 0.0f;
    paintSwirl(200, 200, 40, 10);
    const auto unturned = pixels(canvas);
    const Box box = paintedBox(canvas);
    // The 26-pixel bound is 2 · 40 / 3 = 26.67, truncated.
    EXPECT_GE(box.left, 200 - 26);
    EXPECT_LE(box.right, 200 + 26);
    EXPECT_GE(box.top, 200 - 26);
    EXPECT_LE(box.bottom, 200 + 26);
    clear_bitmap(canvas);
    chordSpin = 1.0f;
    paintSwirl(200, 200, 40, 10);
    EXPECT_NE(pixels(canvas), unturned);
}

TEST_F(RadialTest, RingsStepDownOutsideAndUpInside)
{
    struct Case {
        int colour, styleB;
        int dx;  // probe (200 + dx, 200): dx 20 the outermost ring of size 40
        int index;
    };
    const Case cases[] = {
        {2, 0, 20, 128},  // 1.75 truncates to 1, so the first ring wraps to 128
        {60, 0, 20, 59},  {60, 0, 19, 59}, {60, 0, 18, 59}, {60, 0, 17, 59}, {60, 0, 16, 58},
        {60, 1, 19, 58},  // step 0.9 under style B
        {60, 0, 0, 60},   // eleven steps down and eleven up
        {128, 0, 0, 1},   // the inner climb wraps at 128
    };
    for (const Case& c : cases) {
        clear_bitmap(canvas);
        shapeStyleB = c.styleB;
        paintRings(200, 200, 40, c.colour, 0.25f);
        EXPECT_EQ(at(canvas, 200 + c.dx, 200), c.index) << c.colour << " style B " << c.styleB << " dx " << c.dx;
    }
}

TEST_F(RadialTest, SplineStaysWithinItsReachAndDrawsSixNumbers)
{
    const std::pair<int, int> cases[] = {{5, 4}, {2, 4}, {40, 20}};  // size, reach
    for (auto [size, reach] : cases)
        for (unsigned seed = 1; seed <= 30; seed++) {
            clear_bitmap(canvas);
            seedRandom(seed);
            // The seventh draw from the seed; if the next draw after painting equals it,
            // paintSpline took exactly six numbers.
            int seventh = 0;
            for (int i = 0; i < 7; i++)
                seventh = nextRandom();
            seedRandom(seed);
            paintSpline(200, 200, size, 33);
            EXPECT_EQ(nextRandom(), seventh);
            EXPECT_EQ(at(canvas, 200, 200), 33);
            const Box box = paintedBox(canvas);
            EXPECT_GE(box.left, 200 - reach) << size << " seed " << seed;
            EXPECT_GE(box.top, 200 - reach) << size << " seed " << seed;
            // The right and bottom limits sit two pixels short of the left and top ones, so the
            // reach is not symmetric.
            EXPECT_LE(box.right, 200 + reach - 2) << size << " seed " << seed;
            EXPECT_LE(box.bottom, 200 + reach - 2) << size << " seed " << seed;
        }
}

// Four-fold, a radial kind is drawn about the centre folded into the top-left
// quarter of halfBuffer and lands one pixel right of and below it, whole.
TEST_F(RadialTest, FourFoldCopiesTheWholeShapeToTheFourQuarters)
{
    struct Case {
        const char* name;
        std::function<void(int, int)> paint;
    };
    // The swirl cases set shapeStyleA inside their lambdas because it picks discs or chords and
    // stays set between cases.
    const Case cases[] = {
        {"sunburst", [](int x, int y) { paintSunburst(x, y, 91, 50); }},
        {"swirl discs", [](int x, int y) { shapeStyleA = 1; paintSwirl(x, y, 91, 50); }},
        {"swirl chords", [](int x, int y) { shapeStyleA = 0; paintSwirl(x, y, 91, 50); }},
        {"rings", [](int x, int y) { paintRings(x, y, 91, 50, 0.25f); }},
        {"spline", [](int x, int y) { paintSpline(x, y, 91, 50); }},
    };
    for (const Case& c : cases) {
        // The single shape about the folded centre (140, 80).
        clear_bitmap(canvas);
        // Seeding the random source and resetting chordSpin makes the spline and the chords draw
        // the same way in both paintings.
        seedRandom(4);
        chordSpin = 0.5f;
        c.paint(140, 80);
        const auto single = pixels(canvas);

        clear_bitmap(canvas);
        clear_to_color(halfBuffer, 9);  // stale scratch must not reach the canvas
        shapeMirror = 1;
        seedRandom(4);
        chordSpin = 0.5f;
        // (500, 400) folds to (640 − 500, 480 − 400) = (140, 80), the centre of the single
        // painting.
        c.paint(500, 400);
        shapeMirror = 0;
        int drawn = 0;
        // Row and column 0 and the far edges of the quarter are left out, since the copies there
        // overlap the seams and the mirrored borders.
        for (int y = 1; y < 239; y++)
            for (int x = 1; x < 319; x++) {
                const int v = single[y * canvasWidth + x];
                drawn += v != 0;
                ASSERT_EQ(at(canvas, x + 1, y + 1), v) << c.name << " at " << x << "," << y;
                ASSERT_EQ(at(canvas, 639 - x, y + 1), v) << c.name;
                ASSERT_EQ(at(canvas, x + 1, 479 - y), v) << c.name;
                ASSERT_EQ(at(canvas, 639 - x, 479 - y), v) << c.name;
            }
        EXPECT_GT(drawn, 20) << c.name;
    }
}

TEST_F(RadialTest, FourFoldInDensePatternLeavesHolesForTheCanvas)
{
    patternNumber = 2;
    selectDrawingMode(1);
    // The canvas is filled with 7 so that any pixel the pattern skips shows as 7.
    fill(canvas, 7);
    shapeMirror = 1;
    paintRings(100, 100, 40, 50, 0.25f);
    // halfBuffer's even-even holes land on odd-odd canvas pixels.
    for (int y = 91; y <= 109; y += 2)
        for (int x = 91; x <= 109; x += 2)
            EXPECT_EQ(at(canvas, x, y), 7) << x << "," << y;
    // An even-odd pixel that is drawn, so the holes fall only on odd-odd pixels.
    EXPECT_NE(at(canvas, 102, 101), 7);
}

struct ShiftCase {
    // Canvas index before painting.
    int value;
    bool shift;
    int styleA;
    // Index after one pass of the stamp over that pixel.
    int expected;
};

TEST_F(RadialTest, ColourShiftMovesEachIndexOneStep)
{
    // With shift held an index steps down and 1 wraps to 128; without it an index steps up, and
    // 128 or anything above 129 becomes 1. 129 and 130 stay put, and 0 stays 0 unless style A is
    // set, which turns it into 1.
    const ShiftCase cases[] = {
        {1, true, 0, 128},  {128, true, 0, 127}, {5, true, 0, 4},    {200, true, 0, 199},
        {128, false, 0, 1}, {200, false, 0, 1},  {5, false, 0, 6},   {255, false, 0, 1},
        {129, false, 0, 129}, {129, true, 0, 129}, {130, false, 1, 130}, {130, true, 0, 130},
        {0, false, 0, 0},   {0, true, 0, 0},     {0, false, 1, 1},   {0, true, 1, 1},
    };
    for (const ShiftCase& c : cases) {
        fill(canvas, c.value);
        shiftHeld = c.shift;
        shapeStyleA = c.styleA;
        paintColourShift(100, 100, 20);
        // The stamp's centre and the top row's right end are reached once.
        EXPECT_EQ(at(canvas, 110, 110), c.expected) << c.value << " shift " << c.shift << " A " << c.styleA;
        EXPECT_EQ(at(canvas, 115, 100), c.expected) << c.value << " shift " << c.shift << " A " << c.styleA;
        // The top row's middle lies in the hourglass, reached twice.
        fill(canvas, c.expected);
        shiftHeld = c.shift;
        paintColourShift(100, 100, 20);
        const int twice = at(canvas, 110, 110);
        fill(canvas, c.value);
        paintColourShift(100, 100, 20);
        EXPECT_EQ(at(canvas, 110, 100), twice) << c.value << " shift " << c.shift << " A " << c.styleA;
        EXPECT_EQ(at(canvas, 90, 110), c.value);  // outside the patch
    }
}

TEST_F(RadialTest, ColourShiftStaysInsideRowsAndColumns3To637)
{
    fill(canvas, 5);
    // Each stamp hangs past a canvas edge, so the check shows that clipping keeps three rows and
    // columns untouched on every side.
    for (auto [x0, y0] : {std::pair{-10, -10}, {615, 455}, {-40, 200}, {620, -30}})
        paintColourShift(x0, y0, 40);
    int moved = 0;
    for (int y = 0; y < canvasHeight; y++)
        for (int x = 0; x < canvasWidth; x++) {
            const bool edge = x < 3 || x > 637 || y < 3 || y > 477;
            if (edge) {
                ASSERT_EQ(at(canvas, x, y), 5) << x << "," << y;
            }
            moved += at(canvas, x, y) != 5;
        }
    EXPECT_GT(moved, 0);
}

TEST_F(RadialTest, ColourShiftFourFoldFoldsTheStampAndMovesFourPositions)
{
    fill(canvas, 5);
    paintColourShift(400, 300, 20);  // the stamp about (410, 310)
    const auto single = pixels(canvas);

    fill(canvas, 5);
    shapeMirror = 1;
    // (410, 310) folds to (640 − 410, 480 − 310) = (230, 170), and the four centres each move 5 to
    // 6 exactly once.
    paintColourShift(400, 300, 20);  // folded to (230, 170)
    for (auto [x, y] : {std::pair{230, 170}, {410, 170}, {230, 310}, {410, 310}})
        EXPECT_EQ(at(canvas, x, y), 6) << x << "," << y;
    for (int y = 3; y <= 477; y++)
        for (int x = 3; x <= 637; x++) {
            // Unlike the radial shapes, the colour shift mirrors about 640 − x and 480 − y.
            ASSERT_EQ(at(canvas, x, y), at(canvas, 640 - x, y)) << x << "," << y;
            ASSERT_EQ(at(canvas, x, y), at(canvas, x, 480 - y)) << x << "," << y;
            // The copy below right covers the very patch of the single stamp.
            if (x > 320 && y > 240) {
                ASSERT_EQ(at(canvas, x, y) != 5, single[y * canvasWidth + x] != 5) << x << "," << y;
            }
        }
}

}  // namespace
