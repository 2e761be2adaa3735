#include "effects/effects.h"
#include "engine/frame.h"
#include "looks/presets.h"
#include "palettes/build.h"
#include "palettes/palette.h"
#include "shapes/kinds.h"
#include "shell/settings.h"
#include "state/options.h"
#include "state/random.h"
#include "tests/shapes/shape_fixture.h"
#include "views/views.h"

#include <allegro/internal/aintern.h>

#include <cstdlib>
#include <functional>

namespace {

using PainterTest = ShapeTest;

TEST_F(PainterTest, ColourAdvancesAndRadialKindsGetTwiceTheIndex)
{
    struct Case {
        float before;
        int kind;
        float after;
        int probeDy;  // the probe is (200, 200 + probeDy)
        int index;
    };
    const Case cases[] = {
        {1.0f, 11, 1.7f, 0, 1},       // first call after start-up
        {1.0f, 5, 1.7f, 0, 1},        // the spline starts at the stamp point
        {1.0f, 0, 1.7f, 12, 2},       // sunburst rim, straight down: radius 12 for size 20
        {128.9f, 11, 1.6f, 0, 1},     // 129.6 wraps to 1.6
        {128.9f, 0, 1.6f, 12, 2},
        {99.5f, 0, 100.2f, 12, 72},   // 200 wraps to 72
    };
    for (const Case& c : cases) {
        clear_bitmap(canvas);
        shapeColour = c.before;
        shapeKind = c.kind;
        paintShape(200, 200, 20);
        EXPECT_NEAR(shapeColour, c.after, 1e-4) << c.before << " kind " << c.kind;
        EXPECT_EQ(at(canvas, 200, 200 + c.probeDy), c.index) << c.before << " kind " << c.kind;
    }
    EXPECT_FLOAT_EQ(shapeColourStep, 0.7f);
}

TEST_F(PainterTest, KindsWithoutFigureStillAdvanceTheColour)
{
    for (int kind : {4, 6, 7, 8, 9, 10, 18, -1}) {
        shapeColour = 5.0f;
        shapeKind = kind;
        paintShape(200, 200, 40);
        EXPECT_EQ(painted(canvas), 0) << kind;
        EXPECT_FLOAT_EQ(shapeColour, 5.7f) << kind;
    }
}

// The grid moves the stamp point; a disc of radius 30 shows where it went.
TEST_F(PainterTest, GridSnapsToTheCellBelowOrLeavesThePoint)
{
    struct Case {
        int grid, x, y, expectedX, expectedY;
    };
    const Case cases[] = {
        {1, 20, 35, 10, 30},  {1, 21, 35, 20, 30},  {1, 0, 0, -10, -10},
        {2, 45, 40, 40, 20},  {3, 300, 200, 280, 160},
        {1, -11, 100, -11, 100},  // left of the grid: neither coordinate moves
        {3, 900, 100, 900, 100},  // right of the grid
        {0, 21, 35, 21, 35},
    };
    shapeKind = 11;
    for (const Case& c : cases) {
        clear_bitmap(canvas);
        clear_bitmap(reference);
        shapeGrid = c.grid;
        shapeColour = 9.0f;
        paintShape(c.x, c.y, 60);
        fastCircleFill(reference, c.expectedX, c.expectedY, 30, 9);
        EXPECT_EQ(pixels(canvas), pixels(reference)) << "grid " << c.grid << " at " << c.x << "," << c.y;
    }
}

TEST_F(PainterTest, JitterDrawsFiveNumbersInOrder)
{
    shapeKind = 11;
    shapeJitter = 1;
    shapeColour = 9.0f;

    // Size 1: every draw is 0, so the point and the size stay.
    seedRandom(5);
    int sixth = 0;
    for (int i = 0; i < 6; i++)
        sixth = nextRandom();
    seedRandom(5);
    paintShape(100, 100, 1);
    EXPECT_EQ(nextRandom(), sixth);
    EXPECT_EQ(at(canvas, 100, 100), 9);
    EXPECT_EQ(painted(canvas), 1);

    clear_bitmap(canvas);
    shapeColour = 9.0f;
    seedRandom(3);
    int r[5];
    for (int& v : r)
        v = nextRandom();
    seedRandom(3);
    paintShape(200, 200, 40);
    fastCircleFill(reference, 200 + r[0] % 40 - r[1] % 40, 200 + r[2] % 40 - r[3] % 40, (r[4] % 40 + 1) / 2, 9);
    EXPECT_EQ(pixels(canvas), pixels(reference));
}

TEST_F(PainterTest, OrbitWalksTheCircleAndTruncatesTowardZero)
{
    struct Case {
        float angle;
        int x, y, expectedX, expectedY;
    };
    const Case cases[] = {
        {1.0f, 200, 200, 235, 219},  // 200 + 40 sin 1.075, 200 + 40 cos 1.075
        {3.5f, 10, 100, -6, 63},     // 10 + 40 sin 3.575 = -6.8 truncates to -6
    };
    shapeKind = 11;
    shapeOrbit = 1;
    for (const Case& c : cases) {
        clear_bitmap(canvas);
        clear_bitmap(reference);
        shapeColour = 9.0f;
        shapeOrbitAngle = c.angle;
        paintShape(c.x, c.y, 40);
        EXPECT_FLOAT_EQ(shapeOrbitAngle, c.angle + 0.075f);
        fastCircleFill(reference, c.expectedX, c.expectedY, 20, 9);
        EXPECT_EQ(pixels(canvas), pixels(reference)) << c.angle;
    }
}

// paintShape hands each kind its position (centre or corner), size and colour.
TEST_F(PainterTest, DispatchPassesCentreOrCorner)
{
    struct Case {
        int kind;
        std::function<void()> expected;  // the kind routine with what it should receive
    };
    // shapeColour 20.x: index 20, the radial kinds 40; size 21: corner (90, 90).
    const Case cases[] = {
        {0, [] { paintSunburst(100, 100, 21, 40); }},
        {1, [] { paintSwirl(100, 100, 21, 40); }},
        {2, [] { paintRings(100, 100, 21, 40, 0.25f); }},
        {3, [] { paintColourShift(90, 90, 21); }},
        {5, [] { paintSpline(100, 100, 21, 20); }},
        {11, [] { paintDiscs(100, 100, 21, 20); }},
        {12, [] { paintSquares(90, 90, 21, 20); }},
        {13, [] { paintTriangles(90, 90, 21, 20); }},
        {14, [] { paintPolygonShape(100, 100, 21, 20, 14); }},
        {15, [] { paintPolygonShape(100, 100, 21, 20, 15); }},
        {16, [] { paintPolygonShape(100, 100, 21, 20, 16); }},
        {17, [] { paintPolygonShape(100, 100, 21, 20, 17); }},
    };
    for (const Case& c : cases) {
        fill(canvas, 0);
        rectfill(canvas, 95, 80, 110, 120, 7);  // something for the colour shift to move
        seedRandom(11);
        shapeColour = 20.3f;
        c.expected();
        const auto expected = pixels(canvas);

        fill(canvas, 0);
        rectfill(canvas, 95, 80, 110, 120, 7);
        seedRandom(11);
        shapeColour = 19.6f;
        shapeKind = c.kind;
        paintShape(100, 100, 21);
        EXPECT_EQ(pixels(canvas), expected) << "kind " << c.kind;
    }
}

TEST_F(PainterTest, EveryKindLeavesTheDrawingModeOfThePattern)
{
    for (int pattern : {1, 2})
        for (int mirror : {0, 1, 2})
            for (int kind = 0; kind <= 17; kind++) {
                patternNumber = pattern;
                selectDrawingMode(1);
                shapeMirror = mirror;
                shapeKind = kind;
                paintShape(400, 300, 40);
                EXPECT_EQ(_drawing_mode, pattern == 2 ? DRAW_MODE_MASKED_PATTERN : DRAW_MODE_SOLID)
                    << "kind " << kind << " mirror " << mirror << " pattern " << pattern;
            }
}

// The frame controller stamps the shape at the brush point after moving it, with drawRandShape 1 only.
TEST_F(PainterTest, AdvanceFrameStampsAtTheBrushPoint)
{
    const int32_t saved[] = {drawRandShape, randPallete, randEffect, randView};
    randPallete = randEffect = randView = 0;
    changePeriod = 1 << 30;  // no random event
    effectRate = 3;          // no effect
    viewNumber = 0;
    presetIndex = -1;
    for (int draw : {1, 0}) {
        clear_bitmap(canvas);
        clear_bitmap(reference);
        drawRandShape = draw;
        brushX = 200.0f;
        brushY = 150.0f;
        brushVX = brushVY = 0.0f;
        shapeColour = 9.0f;
        advanceFrame();  // the brush moves to (200.15, 150.15)
        if (draw == 1)
            fastCircleFill(reference, 200, 150, shapeSize / 2, 9);
        EXPECT_EQ(pixels(canvas), pixels(reference)) << "drawRandShape " << draw;
    }
    drawRandShape = saved[0];
    randPallete = saved[1];
    randEffect = saved[2];
    randView = saved[3];
}

TEST_F(PainterTest, BuildingAPaletteRestoresThePatternMode)
{
    patternNumber = 2;
    selectDrawingMode(0);
    buildPalette();
    EXPECT_EQ(_drawing_mode, DRAW_MODE_MASKED_PATTERN);
    patternNumber = 1;
    buildPalette();
    EXPECT_EQ(_drawing_mode, DRAW_MODE_SOLID);
}

// Mirror 2 draws every kind exactly as mirror 1: four-fold.
TEST_F(PainterTest, MirrorTwoIsFourFoldForEveryKind)
{
    auto stamp = [](int kind, int mirror) {
        fill(canvas, 0);
        rectfill(canvas, 380, 280, 460, 380, 5);
        clear_bitmap(halfBuffer);
        seedRandom(9);
        shapeColour = 40.0f;
        chordSpin = 0.3f;
        shapeKind = kind;
        shapeMirror = mirror;
        paintShape(420, 330, 40);
        return pixels(canvas);
    };
    shapeInner = 1;
    shapeStyleA = 1;
    for (int kind : {0, 1, 2, 3, 5, 11, 12, 13, 14, 15, 16, 17}) {
        const auto four = stamp(kind, 1);
        // The upper-left copy: the point (420, 330) folds to (220, 150), one pixel
        // right of and below which the copied radial kinds land.
        EXPECT_NE(four[151 * canvasWidth + 221], 0) << "kind " << kind;
        EXPECT_EQ(stamp(kind, 2), four) << "kind " << kind;
        EXPECT_NE(stamp(kind, 0), four) << "kind " << kind;
    }
}

}  // namespace
