/*
 * Checks renderView for each view against a reference built inside the test: streaks against the
 * library's fastline, the zoom view against plain integer division, and ripples against repeated
 * addDisc calls. It also tests the reciprocal division helper, addDisc on its own, mirroring, the
 * background modes, and the drawing mode renderView leaves behind. renderView reads the canvas and
 * writes viewBuffer. Each test first sets the view number, the background and the motion fields it
 * depends on, since these are globals that persist between calls.
 */
#include "engine/frame.h"
#include "engine/present.h"
#include "palettes/pixel_table.h"
#include "palettes/animation.h"
#include "shapes/primitives.h"
#include "shell/settings.h"
#include "state/options.h"
#include "tests/views/view_fixture.h"
#include "views/reciprocal.h"
#include "views/tables.h"
#include "views/views.h"

#include <allegro/internal/aintern.h>

#include <algorithm>
#include <vector>

namespace {

using ViewsTest = ViewTest;

TEST_F(ViewsTest, NoViewDrawsNothingAndPresentsTheCanvas)
{
    // Even with clear colour 5, no view leaves viewBuffer all zero. presentedPicture returns the
    // canvas until a view is chosen.
    viewClearColour = 5;
    renderView();
    EXPECT_EQ(countOther(viewBuffer, 0), 0);
    EXPECT_EQ(presentedPicture(), canvas);
    viewNumber = 3;
    EXPECT_EQ(presentedPicture(), viewBuffer);
}

TEST_F(ViewsTest, StreakLengthFollowsTheCycleAndZeroIsOnePixel)
{
    struct Case {
        uint8_t colour;
        float cyclePosition;
        int pixels;  // a = 0 gives the wobbled sample alone
    };
    // The streak half-length is a = streakTable[int(cyclePos) + colour] / 2. Colours 127 and 128
    // at position 1, and colour 1 at 127.5, read entries 128 or 129, which hold 1, so a is 0.
    // Colour 64 at 1 and colour 63 at 2 both read entry 65, which holds 33, so a is 16.
    const Case cases[] = {{127, 1.0f, 1}, {128, 1.0f, 1}, {1, 127.5f, 1}, {64, 1.0f, 28}, {63, 2.0f, 28}};
    viewNumber = 1;
    for (const Case& c : cases) {
        fillCanvas(0);
        // 100 is 4 + 3 * 32.
        canvas->line[100][100] = c.colour;  // on the sampling grid (4 + 3k)
        cyclePos = c.cyclePosition;
        wobbleX = 5.5f;  // moves to 5.491: offset 5
        wobbleY = -3.25f;  // moves to -3.241: offset -3
        wobbleVX = wobbleVY = 0.0f;
        renderView();
        EXPECT_EQ(countOther(viewBuffer, 0), c.pixels) << int(c.colour);
        // With a = 0 both ends of the streak fall on the sample moved by the wobble: 100 + 5 and
        // 100 - 3.
        EXPECT_EQ(viewBuffer->line[97][105], c.colour) << int(c.colour);
    }
}

// The streak view writes the lines that lie inside viewBuffer itself; they
// must be the library's lines, pixel for pixel, in the same order.
TEST_F(ViewsTest, StreaksAreTheLibrarysLines)
{
    struct Case {
        float wobbleX, wobbleY, cyclePosition;
        int clip[4];  // left, top, right, bottom: the view's ends follow a change of clip alone too
    };
    const Case cases[] = {{6.0f, -6.0f, 1.0f, {0, 0, 639, 479}},
                          {-15.0f, 15.0f, 40.0f, {0, 0, 639, 479}},
                          {300.0f, -200.0f, 100.0f, {0, 0, 639, 479}},
                          {300.0f, -200.0f, 100.0f, {10, 20, 600, 400}},
                          // every sample left of the centre and below it, then the columns alone moved back
                          {-400.0f, 300.0f, 60.0f, {0, 0, 639, 479}},
                          {6.0f, 300.0f, 60.0f, {0, 0, 639, 479}},
                          {6.0f, -6.0f, 1.0f, {0, 0, 639, 479}}};
    // The reference is drawn with fastline on a bitmap that has the same clip, so clipping is
    // compared as well.
    BITMAP* expected = create_bitmap_ex(8, canvasWidth, canvasHeight);
    viewNumber = 1;
    viewBackground = 1;
    for (const Case& c : cases) {
        paintNoise(11);
        // The full clip is restored before clearing so that the previous case's clip cannot leave
        // old pixels behind.
        set_clip_rect(viewBuffer, 0, 0, canvasWidth - 1, canvasHeight - 1);
        clear_bitmap(viewBuffer);
        clear_bitmap(expected);
        set_clip_rect(viewBuffer, c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        set_clip_rect(expected, c.clip[0], c.clip[1], c.clip[2], c.clip[3]);
        wobbleX = c.wobbleX;
        wobbleY = c.wobbleY;
        wobbleVX = wobbleVY = 0.0f;
        cyclePos = c.cyclePosition;
        renderView();

        // This repeats the view's own step of 0.009 toward zero followed by truncation: 6.0
        // becomes 5.991, giving offset 5, and -15.0 gives -14.
        const int ox = static_cast<int>(c.wobbleX > 0 ? c.wobbleX - 0.009f : c.wobbleX + 0.009f);
        const int oy = static_cast<int>(c.wobbleY > 0 ? c.wobbleY - 0.009f : c.wobbleY + 0.009f);
        for (int r = 4; r < canvasHeight - 4; r += 3)
            for (int x = 4; x < canvasWidth - 4; x += 3) {
                const int p = canvas->line[r][x];
                if (p == 0)
                    continue;
                const int a = streakTable[static_cast<int>(c.cyclePosition) + p] / 2;
                // Offsets from the centre are scaled by 256, and the ends divide by 256 + a and
                // 256 - a, so each streak runs radially. For x = 100 with ox = 5 and a = 16, dx =
                // -55040, and the ends land on columns 118 and 91.
                const int dx = (ox + x - 320) * 256, dy = (oy + r - 240) * 256;
                fastline(expected, 320 + dx / (256 + a), 240 + dy / (256 + a), 320 + dx / (256 - a),
                         240 + dy / (256 - a), p);
            }
        EXPECT_EQ(pixels(viewBuffer), pixels(expected))
            << "wobble " << c.wobbleX << "," << c.wobbleY << ", clip from " << c.clip[0] << "," << c.clip[1];
    }
    set_clip_rect(viewBuffer, 0, 0, canvasWidth - 1, canvasHeight - 1);
    destroy_bitmap(expected);
}

TEST_F(ViewsTest, StreakReadsTheTableOnlyWithinItsBounds)
{
    paintNoise(3);
    viewNumber = 1;
    std::vector<std::vector<uint8_t>> results;
    // At position 144 the largest colour, 255, reads index 399, the table's last entry. A position
    // of 1e9, or 145.5, must draw exactly what 144 does.
    for (float position : {144.0f, 1.0e9f, 145.5f}) {
        cyclePos = position;
        wobbleX = 6.0f;
        wobbleY = 6.0f;
        wobbleVX = wobbleVY = 0.0f;
        renderView();
        results.push_back(pixels(viewBuffer));
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

TEST_F(ViewsTest, ReciprocalDivisionIsExactOverTheZoomRange)
{
    // Every divisor and numerator in range is tried, negatives included. The result must equal C++
    // division, which truncates toward zero, and FAIL stops at the first mismatch.
    for (int32_t divisor = 1; divisor <= reciprocalDivisorLimit; divisor++) {
        const uint64_t reciprocal = reciprocalOf(divisor);
        for (int32_t n = -reciprocalNumeratorLimit; n <= reciprocalNumeratorLimit; n++)
            if (divideByReciprocal(n, reciprocal) != n / divisor)
                FAIL() << n << " / " << divisor;
    }
}

// Each case moves one pixel from (x, y) to (tx, ty) with zoomCounter 3 -> 4,
// over a canvas of colour 127, whose layer shrinks to half size (d = -256).
TEST_F(ViewsTest, ZoomMovesEachColourByItsDepth)
{
    struct Case {
        uint8_t colour;
        int x, y, tx, ty;
    };
    // The counter is advanced before use, so d = depthTable[colour] + 4. For colour 64, d = 4:
    // column 320 + 280 * 256 / 252 = 604, row 240 + 160 * 256 / 252 = 402. Colour 127 gives 252 +
    // 4 = 256, which folds to -256 and so a divisor of 512.
    const Case cases[] = {
        {64, 600, 400, 604, 402},  // d 4: divisor 252
        {192, 600, 400, 604, 402},  // d 516 wraps to 4
        {63, 600, 400, 601, 400},  // d 0 becomes 1: divisor 255, not 256
        {64, 10, 20, 6, 17},  // quotients truncate towards zero
        {0, 600, 400, 604, 402},  // colour 0 is written too, as black
    };
    viewNumber = 2;
    viewBackground = 1;
    for (const Case& c : cases) {
        fillCanvas(127);
        canvas->line[c.y][c.x] = c.colour;
        clear_to_color(viewBuffer, 9);
        zoomCounter = 3;
        renderView();
        EXPECT_EQ(zoomCounter, 4u);
        EXPECT_EQ(viewBuffer->line[c.ty][c.tx], c.colour) << int(c.colour) << " from " << c.x << "," << c.y;
        // The centre pixel keeps its place for any divisor, so it always shows the background
        // colour 127.
        EXPECT_EQ(viewBuffer->line[240][320], 127);
    }
    // Advancing from 511 wraps the counter to 0.
    zoomCounter = 511;
    renderView();
    EXPECT_EQ(zoomCounter, 0u);
}

// The zoom view looks each colour's target row up once per row and splits the
// row at the centre; over noise it must move every pixel as the plain
// division does, for counters that shrink and swell the layers.
TEST_F(ViewsTest, ZoomMovesEveryPixelAsThePlainDivisionDoes)
{
    viewNumber = 2;
    viewBackground = 1;
    for (uint32_t counter : {0u, 100u, 300u, 510u}) {
        paintNoise(counter + 1);
        clear_to_color(viewBuffer, 9);
        BITMAP* expected = create_bitmap_ex(8, canvasWidth, canvasHeight);
        clear_to_color(expected, 9);
        for (int y = 2; y <= canvasHeight - 3; y++)
            for (int x = 2; x <= canvasWidth - 3; x++) {
                const uint8_t c = canvas->line[y][x];
                // counter + 1 matches the view's increment before drawing. A d of 256 or more
                // drops by multiples of 512 into -256..255; for example, 764 + 511 = 1275 becomes
                // 251.
                int d = depthTable[c] + static_cast<int>(counter + 1);
                if (d >= 256)
                    d -= 512 * ((d + 256) / 512);
                if (d == 0)
                    d = 1;
                const int sx = 320 + (x - 320) * 256 / (256 - d), sy = 240 + (y - 240) * 256 / (256 - d);
                // Sources come from rows and columns 2 through size - 3. Targets on the outer
                // one-pixel rim are dropped, and a later source overwrites an earlier one in row
                // order.
                if (sx > 0 && sx < canvasWidth - 1 && sy > 0 && sy < canvasHeight - 1)
                    expected->line[sy][sx] = c;
            }
        zoomCounter = counter;
        renderView();
        EXPECT_EQ(pixels(viewBuffer), pixels(expected)) << "counter " << counter;
        destroy_bitmap(expected);
    }
}

TEST_F(ViewsTest, AddDiscWrapsIntoTheColourCycle)
{
    struct Case {
        uint8_t before, value, after;
    };
    // The cases fix the wrap. 127 + 1 stays 128, while a sum above 128 drops by 128: 128 + 1 gives
    // 1, 200 + 1 gives 73 and 127 + 3 gives 2. 255 + 1 gives 0.
    const Case cases[] = {{0, 1, 1}, {5, 1, 6}, {127, 1, 128}, {128, 1, 1}, {200, 1, 73}, {255, 1, 0}, {127, 3, 2}};
    for (const Case& c : cases) {
        viewBuffer->line[50][50] = c.before;
        addDisc(viewBuffer, 50, 50, 0, c.value);
        EXPECT_EQ(viewBuffer->line[50][50], c.after) << int(c.before) << " + " << int(c.value);
    }
}

// addDisc covers each pixel of circlefill's disc exactly once, clipped to the
// bitmap; discs wholly outside change nothing.
TEST_F(ViewsTest, AddDiscCoversTheDiscOnceAndOnlyItsVisiblePart)
{
    struct Case {
        int x, y, radius;
    };
    // The cases cover radius 0 (one pixel), discs cut by each edge, discs wholly outside and a
    // negative radius. With a negative radius the reference is left blank.
    const Case cases[] = {{320, 240, 0},  {320, 240, 1},  {320, 240, 2},   {320, 240, 7},  {320, 240, 15},
                          {320, 240, 64}, {-30, 100, 64}, {630, 470, 57},  {-100, 100, 64}, {700, 240, 64},
                          {320, -65, 64}, {320, 240, -1}};
    BITMAP* expected = create_bitmap_ex(8, canvasWidth, canvasHeight);
    for (const Case& c : cases) {
        clear_bitmap(viewBuffer);
        clear_bitmap(expected);
        addDisc(viewBuffer, c.x, c.y, c.radius, 1);
        if (c.radius >= 0)
            circlefill(expected, c.x, c.y, c.radius, 1);
        EXPECT_EQ(pixels(viewBuffer), pixels(expected)) << c.x << "," << c.y << " r " << c.radius;
    }
    destroy_bitmap(expected);
}

// The ripple view adds each blob's eight discs in one pass; it must equal
// eight addDisc calls per blob after the blob's move.
TEST_F(ViewsTest, RippleEqualsEightDiscsPerBlob)
{
    const std::pair<int, int> farPlaces[] = {{-100, 50}, {700, 500}, {-30, 100}, {639, 479}, {0, 0}, {320, 600}};
    for (int background : {0, 1}) {
        paintNoise(7);
        for (int i = 0; i < blobCount; i++) {
            // The first six blobs are overwritten with far-off or corner places and no velocity;
            // the rest get spread positions and velocities in fixed point.
            blobs[i] = {(i * 37 % 700) * 256 + 100, (i * 53 % 560) * 256 - 7, (i % 5 - 2) * 300, (i % 3 - 1) * 200};
            if (i < 6)
                blobs[i] = {farPlaces[i].first * 256, farPlaces[i].second * 256, 0, 0};
        }
        BITMAP* expected = create_bitmap_ex(8, canvasWidth, canvasHeight);
        for (int y = 0; y < canvasHeight; y++)
            for (int x = 0; x < canvasWidth; x++) {
                // Seeding viewBuffer with x ^ y shows where background 1 keeps old pixels: only
                // where the canvas holds 0.
                viewBuffer->line[y][x] = static_cast<uint8_t>(x ^ y);
                const uint8_t painted = canvas->line[y][x];
                expected->line[y][x] = background == 0 || painted != 0 ? painted : viewBuffer->line[y][x];
            }
        std::vector<ViewBlob> moved(blobs, blobs + blobCount);
        for (ViewBlob& b : moved) {
            b.x += b.vx;
            b.y += b.vy;
            // Each blob moves by its velocity, and then the velocity is pulled 10 toward the
            // centre. Its eight discs have radii 64, 57 and so on down to 15, drawn at the integer
            // position.
            b.vx += b.x > 320 * 256 ? -10 : 10;
            b.vy += b.y > 240 * 256 ? -10 : 10;
            for (int i = 0; i < 8; i++)
                addDisc(expected, b.x >> 8, b.y >> 8, 64 - 7 * i, 1);
        }

        viewNumber = 3;
        viewBackground = background;
        renderView();
        EXPECT_EQ(pixels(viewBuffer), pixels(expected)) << "background " << background;
        for (int i = 0; i < blobCount; i++) {
            EXPECT_EQ(blobs[i].x, moved[i].x);
            EXPECT_EQ(blobs[i].vy, moved[i].vy);
        }
        destroy_bitmap(expected);
    }
}

TEST_F(ViewsTest, MirrorFollowsEveryView)
{
    // For every view, each row's right half must mirror its left half. More than 1000 painted
    // pixels are required so that a blank buffer cannot pass.
    viewMirror = 1;
    for (int view = 1; view <= 4; view++) {
        paintNoise(view);
        viewNumber = view;
        renderView();
        for (int y = 0; y < canvasHeight; y++)
            for (int x = 0; x < canvasWidth / 2; x++)
                ASSERT_EQ(viewBuffer->line[y][canvasWidth - 1 - x], viewBuffer->line[y][x])
                    << "view " << view << " at " << x << "," << y;
        EXPECT_GT(countOther(viewBuffer, 0), 1000) << "view " << view;
    }
}

TEST_F(ViewsTest, CheckerEraseAlwaysClearsTheSameHalf)
{
    viewNumber = 1;  // over an empty canvas the streak view draws nothing
    viewBackground = 2;
    clear_to_color(viewBuffer, 9);
    // With either pattern, the checker erase must set the pixels where x + y is even to 0 and
    // leave the odd ones at 9.
    for (int pattern : {2, 1}) {
        patternNumber = pattern;
        selectDrawingMode(1);
        renderView();
        for (int y = 0; y < canvasHeight; y++)
            for (int x = 0; x < canvasWidth; x++)
                ASSERT_EQ(viewBuffer->line[y][x], (x + y) % 2 == 0 ? 0 : 9) << x << "," << y;
    }
}

TEST_F(ViewsTest, LeavesTheEnginesDrawingMode)
{
    paintNoise(5);
    patternNumber = 2;
    for (int view = 1; view <= 4; view++)
        for (int background = 0; background <= 2; background++) {
            // After every view and background, Allegro's drawing mode and pattern must be back to
            // what selectDrawingMode(1) set for pattern 2.
            selectDrawingMode(1);
            viewNumber = view;
            viewBackground = background;
            renderView();
            EXPECT_EQ(_drawing_mode, DRAW_MODE_MASKED_PATTERN);
            EXPECT_EQ(_drawing_pattern, densePattern);
        }
}

TEST_F(ViewsTest, BackgroundZeroClearsToTheClearColour)
{
    viewNumber = 2;
    viewClearColour = 130;
    fillCanvas(0);
    // The counter steps to 256, so colour 0 gets d = 256, which folds to -256: half size. The rim
    // stays at the clear colour and the centre holds colour 0.
    zoomCounter = 255;  // colour 0 at d = 256 - 512: half size, so the rim stays clear
    renderView();
    EXPECT_EQ(viewBuffer->line[0][0], 130);
    EXPECT_EQ(viewBuffer->line[479][639], 130);
    EXPECT_EQ(viewBuffer->line[240][320], 0);
}

}  // namespace

namespace {

// The frame controller draws the view each frame and rebuilds the tables with
// each view change.
TEST_F(ViewTest, FrameDrawsTheViewAndRebuildsTablesOnAViewChange)
{
    // These options are globals shared with later tests, so they are saved here and restored at
    // the end.
    const int32_t options[] = {randPallete, randEffect, drawRandShape, randView, changePeriod};
    randPallete = randEffect = drawRandShape = randView = 0;
    changePeriod = 5;
    viewNumber = 2;
    // One frame of view 2 advances zoomCounter to 1 and presents viewBuffer.
    advanceFrame();
    EXPECT_EQ(zoomCounter, 1u);
    EXPECT_EQ(presentedPicture(), viewBuffer);

    randView = 1;
    viewChangeCount = 0;
    // With randView on and changePeriod 5, the view change falls on the fifteenth frame. It resets
    // viewChangeCount, and the table rebuild clears reliefCylinder.
    for (int i = 0; i < 14; i++)
        advanceFrame();
    reliefCylinder = 1;
    advanceFrame();  // the 15th pass: a view change
    EXPECT_EQ(viewChangeCount, 0);
    EXPECT_EQ(reliefCylinder, 0);

    randPallete = options[0];
    randEffect = options[1];
    drawRandShape = options[2];
    randView = options[3];
    changePeriod = options[4];
}

}  // namespace
