/*
 * Checks paintSeedPicture on the fixture's canvas. Seed picture numbers draw the picture with each
 * source pixel as a 2×2 block, while 0, 12 and -1 only clear a clip rectangle. The second argument
 * decides whether the palette is also rebuilt from paletteNumber.
 */
#include "looks/seed_pictures.h"
#include "palettes/animation.h"
#include "palettes/build.h"
#include "palettes/palette.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <vector>

namespace {

using SeedPictureTest = EngineTest;

TEST_F(SeedPictureTest, PaintsEveryPixelAtDoubleSize)
{
    struct Case {
        int number, empty;
    };
    // The fill value 200 lies above every seed value, so any unpainted pixel shows up; empty
    // counts are four times a picture's zeros, e.g. picture 11's 29239 zeros give 116956.
    for (Case c : {Case{2, 0}, Case{6, 0}, Case{10, 0}, Case{11, 116956}, Case{1, 4 * 1116}}) {
        for (int y = 0; y < canvasHeight; y++)
            std::fill_n(canvas->line[y], canvasWidth, 200);
        paintSeedPicture(c.number, 0);
        const auto pixels = bitmapPixels(canvas);
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), c.empty) << c.number;
        EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 200), 0) << c.number;
        for (int y = 0; y < canvasHeight; y += 2)
            for (int x = 0; x < canvasWidth; x += 2) {
                const uint8_t v = canvas->line[y][x];
                ASSERT_TRUE(canvas->line[y][x + 1] == v && canvas->line[y + 1][x] == v && canvas->line[y + 1][x + 1] == v)
                    << c.number << " at " << x << "," << y;
            }
    }
}

TEST_F(SeedPictureTest, SamePictureTwiceGivesTheSameCanvas)
{
    paintSeedPicture(7, 0);
    const auto first = bitmapPixels(canvas);
    for (int y = 100; y < 200; y++)
        std::fill_n(canvas->line[y] + 50, 300, 3);  // what an effect might have done
    // Painting again must overwrite the scribbled block and give back the first canvas byte for
    // byte.
    paintSeedPicture(7, 0);
    EXPECT_EQ(bitmapPixels(canvas), first);
}

TEST_F(SeedPictureTest, OtherNumbersClearOnlyTheClipRectangle)
{
    for (int number : {0, 12, -1}) {
        for (int y = 0; y < canvasHeight; y++)
            std::fill_n(canvas->line[y], canvasWidth, 9);
        paintSeedPicture(number, 0);
        for (int y = 0; y < canvasHeight; y++)
            for (int x = 0; x < canvasWidth; x++) {
                // The clip rectangle runs from 2 to 638 across and from 2 to 478 down, bounds
                // included; pixels outside it keep the fill value 9.
                const bool inside = x >= 2 && x <= 638 && y >= 2 && y <= 478;
                ASSERT_EQ(canvas->line[y][x], inside ? 0 : 9) << number << " at " << x << "," << y;
            }
    }
}

TEST_F(SeedPictureTest, BuildsThePaletteOnlyWhenAsked)
{
    auto colour = [](int i) { return std::vector<int>{paintPalette[i].r, paintPalette[i].g, paintPalette[i].b}; };
    // A plain cycle at its start position, whatever earlier tests left.
    cyclePos = 1.0f;
    hueAngle = hueSpeed = saturationShift = brightnessShift = 0.0f;
    paletteContrast = stripeMode = invertPalette = 0;
    cycleRepeat = 1;
    buildPalette();
    const auto before = colour(1);
    paletteNumber = 5;
    paintSeedPicture(3, 0);
    EXPECT_EQ(colour(1), before);
    // Only with the second argument 1 does entry 1 take palette 5's colours.
    paintSeedPicture(3, 1);
    EXPECT_NE(colour(1), before);
    EXPECT_NEAR(colour(1)[0], 55, 1);  // palette 5 starts red-orange
}

}  // namespace
