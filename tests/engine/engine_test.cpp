/*
 * Checks the state that startEngine leaves behind through the EngineTest fixture: blank bitmaps, a
 * 32-bit screen buffer, a zero tick count, the start tick speed, a clipped canvas and the two 8x8
 * pattern bitmaps. The tick test swaps tickTimerHook for a lambda, so the handler given to
 * installTick runs at once instead of waiting on a timer. drawsAfterStart sets the seed before
 * startEngine, reads four draws from nextRandom, stops the engine and sets fixedSeed back to 1.
 */
#include "engine/engine.h"
#include "state/random.h"
#include "tests/support/engine_fixture.h"

namespace {

// Scans every row and column with getpixel. The tests compare the result with the bitmap's area to
// show that the whole bitmap holds one value.
int countValue(BITMAP* bmp, int value)
{
    int n = 0;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            n += getpixel(bmp, x, y) == value;
    return n;
}

using EngineStartTest = EngineTest;

TEST_F(EngineStartTest, LeavesBlankBitmapsAndBlackScreen)
{
    EXPECT_EQ(countValue(canvas, 0), canvasWidth * canvasHeight);
    EXPECT_EQ(countValue(viewBuffer, 0), canvasWidth * canvasHeight);
    EXPECT_EQ(countValue(halfBuffer, 0), 320 * 240);
    EXPECT_EQ(countValue(screen, 0), canvasWidth * canvasHeight);
    EXPECT_EQ(bitmap_color_depth(screenBuffer), 32);
    EXPECT_EQ(tickCount.load(), 0);
    EXPECT_EQ(tickSpeed, startTickSpeed);
}

TEST_F(EngineStartTest, FullCanvasFillStaysInsideTheClipRectangle)
{
    clear_to_color(canvas, 7);  // clipped too
    for (int y = 0; y < canvasHeight; y++)
        for (int x = 0; x < canvasWidth; x++) {
            // Columns 0, 1 and 639 and rows 0, 1 and 479 lie outside the clip rectangle and must
            // stay 0, so the clip is two pixels deep on the left and top and one on the right and
            // bottom.
            const bool inside = x >= 2 && x <= 638 && y >= 2 && y <= 478;
            ASSERT_EQ(canvas->line[y][x], inside ? 7 : 0) << x << "," << y;
        }
    // A write straight through line[] ignores the clip, so this pixel survives the clipped
    // rectfill and proves the fill never reached it.
    canvas->line[0][0] = 9;
    rectfill(canvas, 0, 0, canvasWidth - 1, canvasHeight - 1, 5);
    EXPECT_EQ(canvas->line[0][0], 9);
    EXPECT_EQ(canvas->line[2][2], 5);
    EXPECT_EQ(canvas->line[478][638], 5);
    EXPECT_EQ(canvas->line[479][639], 0);
}

TEST_F(EngineStartTest, PatternBitmaps)
{
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            EXPECT_EQ(getpixel(densePattern, x, y), (x % 2 == 0 && y % 2 == 0) ? 0 : 255) << x << "," << y;
            EXPECT_EQ(getpixel(checkerPattern, x, y), (x + y) % 2 == 0 ? 255 : 0) << x << "," << y;
        }
}

TEST(EngineTick, CountsAndResetsAndReachesTheTimer)
{
    static int32_t installedSpeed = 0;
    // The lambda is captureless so it converts to the hook's function type, which is why
    // installedSpeed is a static rather than a captured local.
    tickTimerHook = [](void (*handler)(), int32_t speed) {
        installedSpeed = speed;
        handler();
    };
    // The hook calls the handler once, and that call alone makes the count 1 before countTick is
    // used; installTick stores the speed it is given in tickSpeed as well as passing it on.
    installTick(timerClockHz / 50);
    // Cleared at once so that no later install in the same process reaches this lambda.
    tickTimerHook = nullptr;
    EXPECT_EQ(installedSpeed, 23863);
    EXPECT_EQ(tickSpeed, 23863);
    EXPECT_EQ(tickCount.load(), 1);
    countTick();
    EXPECT_EQ(tickCount.load(), 2);
    resetTickCount();
    EXPECT_EQ(tickCount.load(), 0);
}

// The first draws after a start, for the seed given (negative: the clock's).
std::vector<int> drawsAfterStart(int64_t seed)
{
    screen = nullptr;
    fixedSeed = seed;
    EXPECT_TRUE(startEngine());
    std::vector<int> draws;
    for (int i = 0; i < 4; i++)
        draws.push_back(nextRandom());
    stopEngine();
    // Later starts in the same process use seed 1 again.
    fixedSeed = 1;
    return draws;
}

TEST(EngineSeed, RunsStartedTogetherDrawDifferentNumbersAndAFixedSeedRepeats)
{
    // Well within one second of each other, as the daemon starts one run per monitor.
    EXPECT_NE(drawsAfterStart(-1), drawsAfterStart(-1));
    // What a fixed seed paints is held by the golden test.
    EXPECT_EQ(drawsAfterStart(7), drawsAfterStart(7));
}

}  // namespace
