/*
 * Drives the per-pass frame controller advanceFrame and the image start beginImagePicture by
 * writing their globals directly and reading them back after one or more passes. FrameTest resets
 * the controller and every painter, and turns the random options off, both before and after each
 * test, so that no state carries from one test into the next. A changePeriod of 1 << 30 keeps
 * brush jumps away, while 1 fires every event on every pass. The drift step that applyCanvasEffect
 * moves serves as the witness that the effect ran, and a fadeStep of 98 marks the pass in which a
 * palette change happened.
 */
#include "effects/effects.h"
#include "engine/engine.h"
#include "engine/frame.h"
#include "engine/pass.h"
#include "engine/start.h"
#include "looks/presets.h"
#include "palettes/animation.h"
#include "palettes/palette.h"
#include "shapes/primitives.h"
#include "shapes/shapes.h"
#include "shell/settings.h"
#include "state/options.h"
#include "tests/support/engine_fixture.h"
#include "views/views.h"

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

namespace {

// The frame controller and the painters it drives back at their start values,
// with every random option off, so that a test turns on only what it looks at.
void quietFrameState()
{
    resetPassState();
    resetFrameController();
    resetEffects();
    resetShapes();
    resetViews();
    resetPresets();
    resetDrawingMode();
    // All five options are cleared in one chained assignment; each test turns back on only the one
    // it needs.
    randPallete = drawRandShape = randEffect = randView = fastChange = 0;
}

class FrameTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Runs after EngineTest::SetUp, so these values are the last ones written before the test
        // body.
        quietFrameState();
    }
    void TearDown() override
    {
        quietFrameState();
        EngineTest::TearDown();
    }
};

TEST_F(FrameTest, BrushIsPulledTowardTheCentreAndStillPushedOnIt)
{
    struct Case {
        float x, y;
        float vx, vy;  // velocity after one pass from rest
        int32_t pixelX, pixelY;
    };
    // 0.0 + 0.15 is formed in double and then narrowed to float, the same rounding a pass applies
    // when it adds the pull to a velocity of 0, so the floats can be compared exactly.
    const float step = static_cast<float>(0.0 + 0.15);
    // The pull is +0.15 on an axis at or below 320 or 240 and -0.15 above it, and the pixel is the
    // new position truncated. For example, 320.5 - 0.15 = 320.35 gives 320, and 500 - 0.15 =
    // 499.85 gives 499.
    const Case cases[] = {
        {0.0f, 0.0f, step, step, 0, 0},
        {320.0f, 240.0f, step, step, 320, 240},    // exactly on the centre: still added
        {320.5f, 240.5f, -step, -step, 320, 240},
        {-1.2f, 500.0f, step, -step, -1, 499},     // truncated toward zero
    };
    changePeriod = 1 << 30;  // no brush jumps
    for (const Case& c : cases) {
        brushX = c.x;
        brushY = c.y;
        brushVX = brushVY = 0.0f;
        advanceFrame();
        EXPECT_EQ(brushVX, c.vx) << c.x;
        EXPECT_EQ(brushVY, c.vy) << c.y;
        EXPECT_EQ(brushX, c.x + c.vx) << c.x;
        EXPECT_EQ(brushPixelX, c.pixelX) << c.x;
        EXPECT_EQ(brushPixelY, c.pixelY) << c.y;
    }
}

TEST_F(FrameTest, BrushFromRestGainsSpeedUntilItPassesTheCentre)
{
    changePeriod = 1 << 30;
    float expected = 0.0f;
    // The velocity grows by 0.15 each pass while x stays at or below 320. The first pass past the
    // centre subtracts 0.15, so the speed falls below its peak.
    while (brushX <= 320.0f) {
        expected = static_cast<float>(expected + 0.15);
        advanceFrame();
        ASSERT_EQ(brushVX, expected);
    }
    advanceFrame();
    EXPECT_LT(brushVX, expected);
}

TEST_F(FrameTest, ShapeKindIsNeverFourSixOrTen)
{
    changePeriod = 1;  // every event on every pass
    std::set<int32_t> kinds;
    for (int i = 0; i < 3000; i++) {
        advanceFrame();
        kinds.insert(shapeKind);
    }
    // Comparing whole sets fails if 4, 6 or 10 ever appears and also if any other kind from 0 to
    // 17 never turns up in the 3000 passes.
    EXPECT_EQ(kinds, (std::set<int32_t>{0, 1, 2, 3, 5, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17}));
}

TEST_F(FrameTest, BrushEventSetsExactlyOneStyleAndASize)
{
    changePeriod = 1;
    for (int i = 0; i < 200; i++) {
        advanceFrame();
        // A sum of 1 means one style flag is set and the other is clear after every event. The
        // size stays within 20 to 91 inclusive.
        ASSERT_EQ(shapeStyleA + shapeStyleB, 1);
        ASSERT_GE(shapeSize, 20);
        ASSERT_LE(shapeSize, 91);
    }
}

// Whether applyCanvasEffect ran in a pass, seen through the drift step it moves.
bool effectRanIn(const std::function<void()>& runPass)
{
    // A nonzero acceleration with a limit above it, starting from a zero step, means that any run
    // of the effect leaves driftStepX nonzero.
    driftAccelX = 0.5f;
    driftLimitX = 6.0f;
    driftStepX = 0.0f;
    runPass();
    return driftStepX != 0.0f;
}

TEST_F(FrameTest, EffectRateSetsWhichPassesRunTheEffect)
{
    struct Case {
        int32_t rate;
        int every;  // 0: never
    };
    // Rates 0, 1 and 2 run the effect on every first, second and third frame. Rates 3 and -1 never
    // run it.
    const Case cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {-1, 0}};
    effectNumber = 8;
    for (const Case& c : cases) {
        effectRate = c.rate;
        // Frames 1..60 hold no drift re-draw.
        for (frameCount = 1; frameCount <= 60; frameCount++) {
            // For example, at rate 1 frame 4 gives 4 % 2 == 0, so the effect is expected, while
            // frame 5 is not.
            const bool expected = c.every != 0 && frameCount % c.every == 0;
            ASSERT_EQ(effectRanIn(advanceFrame), expected) << "rate " << c.rate << " frame " << frameCount;
        }
    }
}

TEST_F(FrameTest, DriftRedrawsOnlyInFramesWhereTheEffectRuns)
{
    struct Case {
        int32_t rate;
        std::vector<int32_t> frames;
    };
    // Redraws fall on multiples of 61 × (rate + 1) up to frame 400. Rate 0 redraws every 61
    // frames, rate 1 every 122 and rate 2 every 183.
    const Case cases[] = {{0, {0, 61, 122, 183, 244, 305, 366}}, {1, {0, 122, 244, 366}}, {2, {0, 183, 366}}};
    effectNumber = 8;
    for (const Case& c : cases) {
        effectRate = c.rate;
        std::vector<int32_t> redraws;
        for (frameCount = 0; frameCount <= 400; frameCount++) {
            // The limit is lowered again before every pass, so a redraw, which raises it to 6, is
            // seen only in the pass that made it.
            driftLimitX = 2.0f;
            advanceFrame();
            if (driftLimitX == 6.0f)
                redraws.push_back(frameCount);
        }
        EXPECT_EQ(redraws, c.frames) << "rate " << c.rate;
    }
}

TEST_F(FrameTest, FadeBlendsTheOldColoursIntoTheNewOverFiftyPasses)
{
    changePeriod = 1 << 30;
    // Fifty passes from 100 must end at 0, so each pass lowers fadeStep by 2. Palette entry 1 is
    // blended from fade entry 0, an offset of one.
    fadeStep = 100;
    fadeFromColours[0] = {63, 0, 0, 0};
    fadeToColours[0] = {0, 63, 0, 0};
    std::vector<int> reds, greens;
    for (int i = 0; i < 50; i++) {
        advanceFrame();
        reds.push_back(paintPalette[1].r);
        greens.push_back(paintPalette[1].g);
    }
    EXPECT_EQ(fadeStep, 0);
    EXPECT_EQ(reds.front(), 62);  // the weight 100 x 0.01f lies just below 1
    EXPECT_EQ(reds.back(), 1);
    EXPECT_EQ(greens.front(), 0);
    EXPECT_EQ(greens.back(), 61);
    // Red may only fall and green may only rise from one pass to the next.
    for (size_t i = 1; i < reds.size(); i++) {
        EXPECT_LE(reds[i], reds[i - 1]);
        EXPECT_GE(greens[i], greens[i - 1]);
    }
}

TEST_F(FrameTest, EffectAndViewChangeEveryThreePeriodsOnlyWithTheirOption)
{
    // Fifteen passes are three periods of 5. With the option on, both counters fire and reset to 0
    // and pick numbers in range; with it off, they count on to 15.
    changePeriod = 5;
    for (int32_t option : {0, 1}) {
        quietFrameState();
        changePeriod = 5;
        randEffect = randView = option;
        for (int i = 0; i < 15; i++)
            advanceFrame();
        if (option == 1) {
            EXPECT_EQ(effectChangeCount, 0);
            EXPECT_EQ(viewChangeCount, 0);
            EXPECT_GE(effectNumber, 1);
            EXPECT_LE(effectNumber, 8);
            EXPECT_GE(viewNumber, 1);
            EXPECT_LE(viewNumber, 4);
            EXPECT_GE(viewBackground, 0);
            EXPECT_LE(viewBackground, 2);
        } else {
            // The counters run on past the threshold and never fire.
            EXPECT_EQ(effectChangeCount, 15);
            EXPECT_EQ(viewChangeCount, 15);
            EXPECT_EQ(effectNumber, 0);
            EXPECT_EQ(viewNumber, 0);
        }
    }
}

TEST_F(FrameTest, ImageStartSetsRateEffectViewAndPeriod)
{
    struct Case {
        int32_t randomOption, fast;
        int32_t period;
    };
    // Any period here is 220 when fastChange is nonzero and 350 otherwise. Only a random option of
    // 1 picks an effect and a view; 2 acts like 0.
    const Case cases[] = {{1, 0, 350}, {1, 5, 220}, {0, 1, 220}, {2, 0, 350}};
    // The image start reads the options again from the store.
    ScopedSettingsFolder store;
    for (const Case& c : cases) {
        quietFrameState();
        randEffect = randView = c.randomOption;
        fastChange = c.fast;
        imagePath = "";
        ASSERT_TRUE(saveSettings());
        // These are overwritten with -1 after saving, so the expected values can only come from
        // beginImagePicture reloading the store through optionsReloadHook.
        randEffect = randView = fastChange = -1;
        optionsReloadHook = loadSettings;
        beginImagePicture();
        optionsReloadHook = nullptr;
        EXPECT_EQ(effectRate, 1);
        EXPECT_EQ(changePeriod, c.period);
        if (c.randomOption == 1) {
            EXPECT_GE(effectNumber, 1);
            EXPECT_LE(effectNumber, 8);
            EXPECT_GE(viewNumber, 1);
            EXPECT_LE(viewNumber, 4);
        } else {
            EXPECT_EQ(effectNumber, 0);
            EXPECT_EQ(viewNumber, 0);
        }
    }
}

}  // namespace

namespace {

TEST_F(FrameTest, RandomPaletteChangeComesEveryTwoPeriodsWithANewNumber)
{
    randPallete = 1;
    std::vector<int> changes;
    int32_t number = paletteNumber;
    for (int call = 1; call <= 1400; call++) {
        advanceFrame();
        if (fadeStep == 98) {  // set to 100 by the change, one fade step taken in the same pass
            changes.push_back(call);
            EXPECT_NE(paletteNumber, number);
            number = paletteNumber;
        }
    }
    // Only passes 700 and 1400 show a change, each with a palette number different from the one
    // before.
    EXPECT_EQ(changes, (std::vector<int>{700, 1400}));
}

TEST_F(FrameTest, PaletteChangeNeverKeepsTheNumberAndFadesFromTheOldColours)
{
    randPallete = 1;
    changePeriod = 1;  // a change every second pass
    for (int change = 0; change < 200; change++) {
        advanceFrame();
        const int32_t before = paletteNumber;
        // Entries 1 to 128 are copied before the pass that changes the palette, to be matched
        // against fade entries 0 to 127 with the same offset of one.
        RGB oldCycle[128];
        for (int i = 0; i < 128; i++)
            oldCycle[i] = paintPalette[i + 1];
        advanceFrame();
        ASSERT_EQ(fadeStep, 98);
        ASSERT_NE(paletteNumber, before);
        // The new palette number stays within 1 to 20.
        ASSERT_GE(paletteNumber, 1);
        ASSERT_LE(paletteNumber, 20);
        for (int i = 0; i < 128; i++)
            ASSERT_EQ(fadeFromColours[i].r, oldCycle[i].r) << i;
    }
}

}  // namespace
