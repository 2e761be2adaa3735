#include "tests/shapes/shape_fixture.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using PrimitivesTest = ShapeTest;

TEST_F(PrimitivesTest, DiscRadiusZeroIsOnePixelAndNegativeIsNothing)
{
    fastCircleFill(canvas, 100, 100, 0, 9);
    EXPECT_EQ(canvas->line[100][100], 9);
    EXPECT_EQ(painted(canvas), 1);
    fastCircleFill(canvas, 200, 200, -1, 9);
    EXPECT_EQ(painted(canvas), 1);
}

TEST_F(PrimitivesTest, DiscInsideTheClipMatchesCirclefill)
{
    BITMAP* expected = create_bitmap_ex(8, canvasWidth, canvasHeight);
    for (int radius : {1, 2, 5, 20, 46, 91}) {
        clear_bitmap(canvas);
        clear_bitmap(expected);
        fastCircleFill(canvas, 320, 240, radius, 0x1234);  // low byte 0x34
        circlefill(expected, 320, 240, radius, 0x34);
        EXPECT_EQ(pixels(canvas), pixels(expected)) << "radius " << radius;
    }
    destroy_bitmap(expected);
}

TEST_F(PrimitivesTest, DiscCrossingTheClipReachesTheWholeBitmap)
{
    fastCircleFill(canvas, 1, 100, 10, 7);
    EXPECT_EQ(canvas->line[100][0], 7);
    EXPECT_EQ(canvas->line[100][1], 7);
    EXPECT_EQ(canvas->line[100][11], 7);
    EXPECT_EQ(canvas->line[100][12], 0);

    for (int y = 0; y < canvasHeight; y++)  // past the clip rectangle too
        std::fill_n(canvas->line[y], canvasWidth, 0);
    canvas->line[0][0] = 3;
    for (auto [x, y] : {std::pair{-50, -50}, {700, 240}, {320, 600}, {-12, 240}})
        fastCircleFill(canvas, x, y, 10, 7);
    EXPECT_EQ(painted(canvas), 1);  // wholly outside: nothing written
}

TEST_F(PrimitivesTest, DensePatternLeavesEvenEvenPixels)
{
    patternNumber = 2;
    selectDrawingMode(1);
    fastCircleFill(canvas, 100, 100, 20, 5);
    int drawn = 0;
    for (int y = 80; y <= 120; y++)
        for (int x = 80; x <= 120; x++) {
            if (x % 2 == 0 && y % 2 == 0) {
                EXPECT_EQ(canvas->line[y][x], 0) << x << "," << y;
            }
            drawn += canvas->line[y][x] == 5;
        }
    EXPECT_GT(drawn, 900);

    selectDrawingMode(0);  // solid whatever patternNumber holds
    EXPECT_EQ(_drawing_mode, DRAW_MODE_SOLID);
    selectDrawingMode(1);
    EXPECT_EQ(_drawing_mode, DRAW_MODE_MASKED_PATTERN);
}

TEST_F(PrimitivesTest, MirrorCopiesToFourCorners)
{
    struct Case {
        int x, y;
        std::vector<std::pair<int, int>> targets;
    };
    const Case cases[] = {
        {1, 1, {{2, 2}, {638, 2}, {2, 478}, {638, 478}}},
        {319, 239, {{320, 240}}},
        {0, 5, {}},
        {5, 0, {}},
    };
    for (const Case& c : cases) {
        clear_bitmap(halfBuffer);
        clear_to_color(canvas, 0);
        halfBuffer->line[c.y][c.x] = 42;
        mirrorHalfBuffer(0, 0, 320, 240);
        int found = 0;
        for (auto [tx, ty] : c.targets)
            EXPECT_EQ(canvas->line[ty][tx], 42) << c.x << "," << c.y << " -> " << tx << "," << ty;
        found = painted(canvas);
        EXPECT_EQ(found, static_cast<int>(c.targets.size())) << c.x << "," << c.y;
    }
}

TEST_F(PrimitivesTest, MirrorKeepsTheCanvasUnderHolesAndOutsideTheRectangle)
{
    clear_to_color(canvas, 9);
    halfBuffer->line[10][10] = 4;
    halfBuffer->line[10][11] = 0;
    halfBuffer->line[50][50] = 4;  // outside the rectangle below
    mirrorHalfBuffer(5, 5, 10, 10);
    EXPECT_EQ(canvas->line[11][11], 4);
    EXPECT_EQ(canvas->line[11][12], 9);
    EXPECT_EQ(canvas->line[51][51], 9);
}

// fastLine cuts and walks as the library's fastline does: the same pixels for
// segments inside, crossing one or two edges, lying beyond one, along an
// edge, upright, flat and single points, under two clip rectangles.
TEST_F(PrimitivesTest, FastLineDrawsTheLibrarysFastline)
{
    std::mt19937 random(2024);
    auto coordinate = [&random](int size) {
        std::uniform_int_distribution<int> near(-60, size + 60), far(-5000, size + 5000);
        return random() % 8 == 0 ? far(random) : near(random);
    };
    BITMAP* ours = create_bitmap_ex(8, canvasWidth, canvasHeight);
    for (bool clipped : {false, true}) {
        if (clipped) {
            set_clip_rect(ours, 2, 2, 638, 478);
            set_clip_rect(reference, 2, 2, 638, 478);
        } else {
            set_clip_rect(ours, 0, 0, canvasWidth - 1, canvasHeight - 1);
            set_clip_rect(reference, 0, 0, canvasWidth - 1, canvasHeight - 1);
        }
        clear_bitmap(ours);
        clear_bitmap(reference);
        for (int n = 0; n < 20000; n++) {
            int x1 = coordinate(canvasWidth), y1 = coordinate(canvasHeight);
            int x2 = coordinate(canvasWidth), y2 = coordinate(canvasHeight);
            if (n % 10 == 1)
                x2 = x1;  // upright
            if (n % 10 == 2)
                y2 = y1;  // flat
            if (n % 10 == 3)
                x2 = x1, y2 = y1;  // a point
            if (n % 10 == 4)
                y1 = y2 = clipped ? 2 : 0;  // along the top edge
            const uint8_t colour = static_cast<uint8_t>(1 + n % 255);
            fastLine(ours, x1, y1, x2, y2, colour);
            fastline(reference, x1, y1, x2, y2, colour);
            if (n % 500 == 499 || n == 19999) {
                ASSERT_EQ(pixels(ours), pixels(reference)) << "up to line " << n << ", clipped " << clipped;
            }
        }
        EXPECT_GT(painted(ours), canvasWidth * canvasHeight / 2);
    }
    destroy_bitmap(ours);
}

// Short lines are walked mostly by the steps left over from whole fours (an
// odd one, a pair): every line of up to nine steps each way, alone on a small
// bitmap, from its middle and from each corner (inwards, and outwards where
// the cut leaves a stub), is the library's line.
TEST_F(PrimitivesTest, ShortLinesInEveryDirectionAreTheLibrarys)
{
    constexpr int size = 24;
    BITMAP* ours = create_bitmap_ex(8, size, size);
    BITMAP* theirs = create_bitmap_ex(8, size, size);
    const int starts[][2] = {{12, 12}, {0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}};
    for (const auto& start : starts)
        for (int dx = -9; dx <= 9; dx++)
            for (int dy = -9; dy <= 9; dy++) {
                clear_bitmap(ours);
                clear_bitmap(theirs);
                fastLine(ours, start[0], start[1], start[0] + dx, start[1] + dy, 7);
                fastline(theirs, start[0], start[1], start[0] + dx, start[1] + dy, 7);
                ASSERT_EQ(pixels(ours), pixels(theirs))
                    << "from " << start[0] << "," << start[1] << " by " << dx << "," << dy;
            }
    destroy_bitmap(ours);
    destroy_bitmap(theirs);
}

// The walk reaches the secondary coordinate in closed form, in fixed point;
// for every length a bitmap allows and every slope, in both directions, it
// makes the secondary steps the library's error term makes.
TEST(LineWalk, ClosedFormStepsAsTheErrorTermDoes)
{
    for (int dp = 1; dp <= longestLine; dp++)
        for (int ds = 0; ds <= dp; ds++)
            for (int direction : {1, -1}) {
                const lineWalk::Secondary s = lineWalk::secondary(1100, ds, dp, direction);
                int64_t value = s.start;
                int secondary = 1100, error = 2 * ds - dp;
                for (int k = 0; k <= dp; k++, value += s.step) {
                    if (static_cast<int>(value >> 32) != secondary) {
                        FAIL() << "dp " << dp << ", ds " << ds << ", direction " << direction << ", step " << k;
                    }
                    if (error >= 0) {
                        secondary += direction;
                        error += 2 * (ds - dp);
                    } else {
                        error += 2 * ds;
                    }
                }
            }
}

}  // namespace
