/*
 * Tests the path from paintPalette through pixelTable to screenBuffer and the screen.
 * rebuildPixelTable multiplies each palette component by 4 and places it at the 32-bit channel
 * shifts. presentFrame maps every canvas index through pixelTable, so a palette edit shows only
 * after a rebuild. PresentTest puts back the 16/8/0 shifts and the "best" vector target after each
 * test, since the tests change both.
 */
#include "engine/present.h"
#include "palettes/pixel_table.h"
#include "palettes/palette.h"
#include "tests/support/engine_fixture.h"
#include "vector/vector.h"

#include <random>
#include <string>
#include <vector>

namespace {

class PresentTest : public EngineTest {
protected:
    void TearDown() override
    {
        // These are the Allegro channel shift globals that the layout test overwrites.
        _rgb_r_shift_32 = 16;
        _rgb_g_shift_32 = 8;
        _rgb_b_shift_32 = 0;
        chooseVectorTarget("best");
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
        // 63 × 4 = 252 in every channel, and entry 2 gives 1, 2, 3 → 4, 8, 12, each at its own
        // channel's shift. The {0, 8, 16} layout swaps red and blue.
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
    // Without a rebuild the old mapped colour stays, because presentFrame reads only pixelTable.
    presentFrame(canvas);
    EXPECT_EQ(getpixel(screen, 200, 100), before);
    rebuildPixelTable();
    presentFrame(canvas);
    EXPECT_EQ(getpixel(screen, 200, 100), makecol32(252, 0, 0));
}

// On a screen that is a memory bitmap of the canvas's size the frame is
// presented straight into the screen's memory; on any other screen
// screenBuffer is a bitmap of its own, copied to the screen's corner.
TEST_F(PresentTest, FrameLandsOnTheScreenWithOrWithoutACopy)
{
    struct Case {
        const char* name;
        int depth, width, height;
        bool shared;
    };
    const Case cases[] = {
        {"canvas-sized", 32, canvasWidth, canvasHeight, true},
        {"larger", 32, canvasWidth + 160, canvasHeight + 120, false},
        {"16 bits", 16, canvasWidth, canvasHeight, false},
    };
    for (const Case& c : cases) {
        stopEngine();
        destroy_bitmap(screen);
        screen = create_bitmap_ex(c.depth, c.width, c.height);
        ASSERT_TRUE(startEngine()) << c.name;
        EXPECT_EQ(screenBuffer->line[0] == screen->line[0], c.shared) << c.name;
        ASSERT_EQ(bitmap_color_depth(screenBuffer), 32) << c.name;
        ASSERT_EQ(screenBuffer->w, canvasWidth) << c.name;
        // The table entry is written directly, bypassing the palette. The bottom-right pixel
        // catches a copy that drops the last row or column.
        pixelTable[7] = 0x00a0b0c0u;
        canvas->line[479][639] = 7;
        presentFrame(canvas);
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(screenBuffer->line[479])[639], 0x00a0b0c0u) << c.name;
        // getpixel on a 16-bit screen returns a converted value, so only 32-bit screens are
        // compared with the raw table entry.
        if (c.depth == 32) {
            EXPECT_EQ(getpixel(screen, 639, 479), 0x00a0b0c0) << c.name;
        }
    }
}

// presentFrame takes the vector routine of the target in force (gathers where
// the processor has them); on every target it must map every index of a
// picture through the table as the portable loop does.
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
            // The portable loop is checked against the table first, before it serves as the
            // reference.
            ASSERT_EQ(row[x], pixelTable[canvas->line[y][x]]) << x << "," << y;
            portable.push_back(row[x]);
        }
    }

    std::vector<std::string> targets = runnableVectorTargets();
    targets.pop_back();  // "scalar": the portable loop itself
    for (const std::string& target : targets) {
        ASSERT_TRUE(chooseVectorTarget(target));
        // The buffer is cleared before each target, so output left by the previous target cannot
        // pass for this one's.
        clear_to_color(screenBuffer, 0);
        presentFrame(canvas);
        std::vector<uint32_t> vector;
        for (int y = 0; y < canvasHeight; y++) {
            const uint32_t* row = reinterpret_cast<const uint32_t*>(screenBuffer->line[y]);
            vector.insert(vector.end(), row, row + canvasWidth);
        }
        EXPECT_EQ(vector, portable) << target;
    }
}

}  // namespace
