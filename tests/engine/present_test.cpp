#include "engine/present.h"
#include "palettes/pixel_table.h"
#include "palettes/palette.h"
#include "tests/support/engine_fixture.h"

#include <random>
#include <vector>

namespace {

class PresentTest : public EngineTest {
protected:
    void TearDown() override
    {
        _rgb_r_shift_32 = 16;
        _rgb_g_shift_32 = 8;
        _rgb_b_shift_32 = 0;
        EngineTest::TearDown();
    }
};

TEST_F(PresentTest, ComponentsScaleByFourIntoTheDisplaysChannels)
{
    struct Case {
        int rShift, gShift, bShift;
    };
    for (Case layout : {Case{16, 8, 0}, Case{0, 8, 16}, Case{24, 16, 8}}) {
        _rgb_r_shift_32 = layout.rShift;
        _rgb_g_shift_32 = layout.gShift;
        _rgb_b_shift_32 = layout.bShift;
        paintPalette[1] = RGB{63, 63, 63, 0};
        paintPalette[2] = RGB{1, 2, 3, 0};
        rebuildPixelTable();
        EXPECT_EQ(pixelTable[1], (252u << layout.rShift) | (252u << layout.gShift) | (252u << layout.bShift));
        EXPECT_EQ(pixelTable[2], (4u << layout.rShift) | (8u << layout.gShift) | (12u << layout.bShift));
    }
}

TEST_F(PresentTest, PaletteChangeReachesTheScreenOnlyAfterARebuild)
{
    paintPalette[5] = RGB{10, 20, 30, 0};
    rebuildPixelTable();
    canvas->line[100][200] = 5;
    presentFrame(canvas);
    const int before = getpixel(screen, 200, 100);
    EXPECT_EQ(before, makecol32(40, 80, 120));
    EXPECT_EQ(getpixel(screen, 0, 0), 0);

    paintPalette[5] = RGB{63, 0, 0, 0};
    presentFrame(canvas);
    EXPECT_EQ(getpixel(screen, 200, 100), before);
    rebuildPixelTable();
    presentFrame(canvas);
    EXPECT_EQ(getpixel(screen, 200, 100), makecol32(252, 0, 0));
}

// Where the processor has vector gathers presentFrame takes them; they must
// map every index of a picture through the table as the portable loop does.
TEST_F(PresentTest, VectorPathMapsEveryPixelAsThePortableLoopDoes)
{
    std::mt19937 random(99);
    for (uint32_t& entry : pixelTable)
        entry = static_cast<uint32_t>(random());
    for (int y = 0; y < canvasHeight; y++)
        for (int x = 0; x < canvasWidth; x++)
            canvas->line[y][x] = static_cast<uint8_t>(y % 2 == 0 ? random() : x + y);

    clear_to_color(screenBuffer, 0);
    mapPicturePortable(canvas);
    std::vector<uint32_t> portable;
    for (int y = 0; y < canvasHeight; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(screenBuffer->line[y]);
        for (int x = 0; x < canvasWidth; x++) {
            ASSERT_EQ(row[x], pixelTable[canvas->line[y][x]]) << x << "," << y;
            portable.push_back(row[x]);
        }
    }

    clear_to_color(screenBuffer, 0);
    if (!mapPictureVector(canvas))
        GTEST_SKIP() << "this processor has no vector gathers";
    std::vector<uint32_t> vector;
    for (int y = 0; y < canvasHeight; y++) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(screenBuffer->line[y]);
        vector.insert(vector.end(), row, row + canvasWidth);
    }
    EXPECT_EQ(vector, portable);
}

}  // namespace
