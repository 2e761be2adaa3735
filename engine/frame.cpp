// The frame controller: brush point, random changes, painters, palette fade, preset step.
#include "engine/frame.h"

#include "effects/effects.h"
#include "looks/image.h"
#include "looks/presets.h"
#include "palettes/animation.h"
#include "palettes/build.h"
#include "palettes/palette.h"
#include "shapes/primitives.h"
#include "shapes/shapes.h"
#include "state/canvas.h"
#include "state/options.h"
#include "state/pass.h"
#include "state/random.h"
#include "views/tables.h"
#include "views/views.h"

#include <cstring>

int32_t changePeriod;
float brushX, brushY;
float brushVX, brushVY;
int32_t brushPixelX, brushPixelY;
int32_t paletteChangeCount;
int32_t effectChangeCount;
int32_t viewChangeCount;
int32_t fadeStep;
RGB fadeFromColours[128];
RGB fadeToColours[128];

namespace {

// A change counter runs on past its threshold while its option is off; count in
// unsigned arithmetic so that a run of years wraps instead of overflowing.
bool countReaches(int32_t& count, int64_t threshold)
{
    count = static_cast<int32_t>(static_cast<uint32_t>(count) + 1u);
    return count == threshold;
}

// A 1-in-p event.
bool oneIn(int32_t p)
{
    return nextRandom() % p == 0;
}

// A constant pull of 0.15 toward the centre, never damped: the point swings about it.
void pullToward(float& velocity, float position, float centre)
{
    if (position > centre)
        velocity = static_cast<float>(velocity - 0.15);
    else
        velocity = static_cast<float>(velocity + 0.15);
}

void moveBrush()
{
    pullToward(brushVX, brushX, canvasWidth / 2);
    pullToward(brushVY, brushY, canvasHeight / 2);
    brushX += brushVX;
    brushY += brushVY;
    brushPixelX = static_cast<int32_t>(brushX);
    brushPixelY = static_cast<int32_t>(brushY);
}

// About 2 in p passes: swap the shape styles, maybe jump the brush, new shape size.
void brushEvent(int32_t p)
{
    if ((nextRandom() % p) / 2 != 0)
        return;
    if (nextRandom() % 2 == 0) {
        shapeStyleA = 1;
        shapeStyleB = 0;
    } else {
        shapeStyleA = 0;
        shapeStyleB = 1;
    }
    if (nextRandom() % 5 == 0) {
        brushX = static_cast<float>(nextRandom() % canvasWidth);
        brushY = static_cast<float>(nextRandom() % canvasHeight);
    }
    shapeSize = 20 + nextRandom() % 72;
}

void shapeKindEvent(int32_t p)
{
    if (!oneIn(p))
        return;
    shapeKind = nextRandom() % shapeKindCount;
    // Kinds 4, 6 and 10 are left out in favour of the discs.
    if (shapeKind == 4 || shapeKind == 6 || shapeKind == 10)
        shapeKind = shapeDiscs;
}

void copyCycleColours(RGB (&into)[128])
{
    for (int i = 0; i < 128; i++)
        into[i] = paintPalette[i + 1];
}

// A new palette, never the one in force, faded into over the next 50 passes.
void paletteChange(int32_t p)
{
    if (!countReaches(paletteChangeCount, 2 * int64_t{p}) || randPallete != 1)
        return;
    paletteChangeCount = 0;
    fadeStep = 100;
    copyCycleColours(fadeFromColours);
    paletteSnapshot.paletteNumber = paletteNumber;
    do
        paletteNumber = 1 + nextRandom() % builtInPaletteCount;
    while (paletteNumber == paletteSnapshot.paletteNumber);
    invertPalette = nextRandom() % 2;
    buildPalette();
    copyCycleColours(fadeToColours);
}

void effectChange(int32_t p)
{
    if (!countReaches(effectChangeCount, 3 * int64_t{p}) || randEffect != 1)
        return;
    effectChangeCount = 0;
    effectNumber = 1 + nextRandom() % effectCount;
    // The picture starts over from the chosen image.
    loadCanvasImage(imagePath, 0);
}

void viewChange(int32_t p)
{
    if (!countReaches(viewChangeCount, 3 * int64_t{p}) || randView != 1)
        return;
    viewChangeCount = 0;
    viewNumber = 1 + nextRandom() % viewCount;
    viewBackground = nextRandom() % viewBackgroundCount;
    buildViewTables(presetIndex != noPreset);
}

// Five independent 1-in-p events changing the shape switches and the drawing pattern.
void switchEvents(int32_t p)
{
    if (oneIn(p))
        shapeMirror = nextRandom() % 3;
    if (oneIn(p))
        shapeInner = nextRandom() % 2;
    if (oneIn(p)) {
        shapeJitter = nextRandom() % 2;
        shapeOrbit = nextRandom() % 2;
    }
    if (oneIn(p)) {
        patternNumber = 1 + nextRandom() % 2;
        selectDrawingMode(1);
    }
    if (oneIn(p))
        shapeGrid = nextRandom() % 4;
}

void runEffect()
{
    if (effectRate == 0 || (effectRate == 1 && frameCount % 2 == 0) || (effectRate == 2 && frameCount % 3 == 0))
        applyCanvasEffect();
}

// One pass of the cross-fade from fadeFromColours to fadeToColours, truncating.
void fadePalette()
{
    if (fadeStep == 0)
        return;
    const double w = fadeStep * static_cast<double>(0.01f);
    auto blend = [w](unsigned char from, unsigned char to) {
        return static_cast<unsigned char>(from * w + to * (1.0 - w));
    };
    for (int i = 0; i < 128; i++) {
        const RGB& from = fadeFromColours[i];
        const RGB& to = fadeToColours[i];
        RGB& entry = paintPalette[i + 1];
        entry.r = blend(from.r, to.r);
        entry.g = blend(from.g, to.g);
        entry.b = blend(from.b, to.b);
    }
    fadeStep -= 2;
}

// Each preset lasts two step periods: the picture is repainted after the
// first, and a random preset takes over after the second.
void stepPresets()
{
    if (presetIndex == noPreset || frameCount < presetStepPeriod)
        return;
    stepPreset();
    if (presetStepCount == 2)
        applyPreset(nextRandom() % presetCount);
}

}  // namespace

void resetFrameController()
{
    changePeriod = 350;
    brushX = brushY = 0.0f;
    brushVX = brushVY = 0.0f;
    brushPixelX = brushPixelY = 0;
    paletteChangeCount = effectChangeCount = viewChangeCount = 0;
    fadeStep = 0;
    std::memset(fadeFromColours, 0, sizeof fadeFromColours);
    std::memset(fadeToColours, 0, sizeof fadeToColours);
}

void advanceFrame()
{
    const int32_t p = changePeriod;
    moveBrush();
    brushEvent(p);
    shapeKindEvent(p);
    paletteChange(p);
    effectChange(p);
    viewChange(p);
    switchEvents(p);
    if (drawRandShape == 1)
        paintShape(brushPixelX, brushPixelY, shapeSize);
    animatePalette();
    runEffect();
    if (viewNumber != viewNone)
        renderView();
    fadePalette();
    stepPresets();
}
