#include "tests/shapes/shape_fixture.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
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

}  // namespace
