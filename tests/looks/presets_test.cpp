/*
 * Checks what the preset functions leave in the engine's globals. applyPreset sets palette,
 * effect, view, relief and speed values and paints a seed picture. stepPreset repaints the picture
 * and restarts the frame count. The pass loop steps a running preset on its period and then
 * switches to another preset. Each test starts from the EngineTest fixture, writes globals
 * directly to set up a case, and reads them back after the call.
 */
#include "effects/effects.h"
#include "engine/frame.h"
#include "engine/pass.h"
#include "engine/start.h"
#include "looks/presets.h"
#include "looks/seed_data.h"
#include "looks/seed_pictures.h"
#include "palettes/animation.h"
#include "palettes/palette.h"
#include "shell/settings.h"
#include "state/options.h"
#include "tests/support/engine_fixture.h"
#include "views/relief.h"
#include "views/tables.h"
#include "views/views.h"

#include <cstring>
#include <vector>

namespace {

using PresetTest = EngineTest;

TEST_F(PresetTest, PresetThreeSetsItsLook)
{
    applyPreset(3);
    EXPECT_EQ(presetIndex, 3);
    EXPECT_EQ(paletteNumber, 10);
    EXPECT_EQ(effectNumber, 0);
    EXPECT_EQ(viewNumber, 4);
    EXPECT_EQ(presetStepPeriod, 3750);
    EXPECT_EQ(presetStepCount, 0);
    EXPECT_EQ(reliefDepth, -900.0f);
    EXPECT_EQ(reliefDepthSpeed, 0.3f);
    EXPECT_EQ(reliefProjection, 3);
    EXPECT_EQ(reliefCylinder, 0);
    EXPECT_EQ(reliefScale, 40.74367f);
    EXPECT_EQ(tickSpeed, 23863);
    // Index 3 * 76800 + 50 * 320 + 100 is row 50, column 100 of the fourth picture; at double size
    // that pixel fills canvas rows 100 and 101 and columns 200 and 201, so line[101][201] must
    // hold it.
    EXPECT_EQ(canvas->line[101][201], seedPictureData[3 * 76800 + 50 * 320 + 100]);  // picture 4
}

TEST_F(PresetTest, EveryRowAppliesItsCodes)
{
    struct Expected {
        int effect, rate, invert, tickSpeed;
    };
    const Expected rows[presetCount] = {
        {6, 0, 0, 23863}, {6, 0, 0, 23863}, {0, 0, 0, 23863}, {0, 0, 0, 23863}, {0, 0, 0, 23863}, {3, 0, 0, 26515},
        {0, 0, 0, 23863}, {6, 2, 0, 19886}, {0, 0, 1, 19886}, {6, 0, 0, 29829}, {6, 0, 0, 26515},
    };
    for (int i = 0; i < presetCount; i++) {
        // Each field is spoiled before the call, so a preset that left one alone would fail
        // instead of passing on a value kept from the previous row.
        invertPalette = 1;
        effectRate = 7;
        hueAngle = 100.0f;
        reliefAngleX = reliefAngleY = reliefAngleZ = 1.0f;
        applyPreset(i);
        EXPECT_EQ(effectNumber, rows[i].effect) << "preset " << i;
        EXPECT_EQ(effectRate, rows[i].rate) << "preset " << i;
        EXPECT_EQ(invertPalette, rows[i].invert) << "preset " << i;
        EXPECT_EQ(tickSpeed, rows[i].tickSpeed) << "preset " << i;
        EXPECT_EQ(viewNumber, 4) << "preset " << i;
        EXPECT_EQ(hueAngle, 0.0f) << "preset " << i;
        EXPECT_EQ(reliefAngleX + reliefAngleY + reliefAngleZ, 0.0f) << "preset " << i;
    }
}

TEST_F(PresetTest, AStepRepaintsAndChangesNothingElse)
{
    applyPreset(5);
    // Forty passes move the state away from the preset's start, so the step is checked on a
    // running look.
    for (int i = 0; i < 40; i++) {
        runPass();
    }
    const int32_t palette = paletteNumber, effect = effectNumber, view = viewNumber;
    const float angle = reliefAngleX, spin = reliefSpinY;
    PALETTE colours;
    std::memcpy(colours, paintPalette, sizeof(PALETTE));
    // A nonzero depth lets the test see the step reset reliefDepth to 0.
    reliefDepth = 55.0f;

    stepPreset();
    EXPECT_EQ(presetStepCount, 1);
    EXPECT_EQ(frameCount, 0);
    EXPECT_EQ(reliefDepth, 0.0f);
    EXPECT_EQ(paletteNumber, palette);
    EXPECT_EQ(effectNumber, effect);
    EXPECT_EQ(viewNumber, view);
    EXPECT_EQ(reliefAngleX, angle);
    EXPECT_EQ(reliefSpinY, spin);
    EXPECT_EQ(std::memcmp(colours, paintPalette, sizeof(PALETTE)), 0);
    const auto stepped = bitmapPixels(canvas);
    // Repainting picture 6 without building the palette must give the same canvas, so the step
    // painted picture 6 for preset 5 and left the palette colours as they were.
    paintSeedPicture(6, 0);
    EXPECT_EQ(stepped, bitmapPixels(canvas));
}

TEST_F(PresetTest, StepWithoutAPresetDoesNothing)
{
    // presetIndex -1 means no preset is active; frameCount, the step count and a marked pixel must
    // all survive the call.
    presetIndex = -1;
    presetStepCount = 0;
    frameCount = 12;
    canvas->line[10][10] = 77;
    stepPreset();
    EXPECT_EQ(frameCount, 12);
    EXPECT_EQ(presetStepCount, 0);
    EXPECT_EQ(canvas->line[10][10], 77);
}

TEST_F(PresetTest, PresetRunStepsAtThePeriodAndMovesOn)
{
    usePreset = 1;
    frameCount = 0;  // as at the start of a run
    beginPresetPicture(0);
    EXPECT_EQ(randPallete, 0);
    EXPECT_EQ(drawRandShape, 0);
    EXPECT_EQ(randEffect, 0);
    EXPECT_EQ(randView, 0);
    EXPECT_EQ(changePeriod, 400);
    presetStepPeriod = 300;  // a shorter preset, for the test

    std::vector<int> steps;
    for (int pass = 1; pass <= 601; pass++) {
        const int32_t before = presetStepCount;
        runPass();
        // A change is recorded both when the count rises and when a new preset resets it, so pass
        // 601, which takes it from 1 back to 0, counts as a step.
        if (presetStepCount != before)
            steps.push_back(pass);
    }
    // Steps come 300 and 600 passes after the application; the second starts a new preset.
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0], 301);
    EXPECT_EQ(steps[1], 601);
    EXPECT_EQ(presetStepCount, 0);
    EXPECT_NE(presetIndex, -1);
}

TEST_F(PresetTest, ImageStartHasNoPreset)
{
    applyPreset(2);
    // An empty path still goes through beginImagePicture, which must drop the preset and set
    // effectRate to 1.
    imagePath = "";
    beginImagePicture();
    EXPECT_EQ(presetIndex, -1);
    EXPECT_EQ(effectRate, 1);
}

}  // namespace
