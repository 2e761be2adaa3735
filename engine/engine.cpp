#include "engine/engine.h"

#include "decoders/loaders.h"
#include "engine/present.h"
#include "looks/presets.h"
#include "palettes/animation.h"
#include "palettes/palette.h"
#include "shapes/primitives.h"
#include "shapes/shapes.h"
#include "views/tables.h"

#include <cstdlib>
#include <ctime>

BITMAP* canvas = nullptr;
BITMAP* viewBuffer = nullptr;
BITMAP* halfBuffer = nullptr;
BITMAP* screenBuffer = nullptr;
BITMAP* densePattern = nullptr;
BITMAP* checkerPattern = nullptr;

std::atomic<int32_t> tickCount{0};
int32_t frameCount = 0;
int32_t tickSpeed = 0;
void (*tickTimerHook)(void (*handler)(), int32_t speed) = nullptr;
int64_t fixedSeed = -1;

namespace {

void seedRandom()
{
    if (fixedSeed >= 0)
        srand(static_cast<unsigned>(fixedSeed));
    else
        srand(static_cast<unsigned>(std::llabs(static_cast<long long>(time(nullptr)))));
}

void destroyIfSet(BITMAP*& bmp)
{
    if (bmp)
        destroy_bitmap(bmp);
    bmp = nullptr;
}

bool createBitmaps()
{
    canvas = create_bitmap_ex(8, canvasWidth, canvasHeight);
    viewBuffer = create_bitmap_ex(8, canvasWidth, canvasHeight);
    halfBuffer = create_bitmap_ex(8, canvasWidth / 2, canvasHeight / 2);
    screenBuffer = create_bitmap_ex(32, canvasWidth, canvasHeight);
    densePattern = create_bitmap_ex(8, 8, 8);
    checkerPattern = create_bitmap_ex(8, 8, 8);
    return canvas && viewBuffer && halfBuffer && screenBuffer && densePattern && checkerPattern;
}

void drawPatterns()
{
    clear_to_color(densePattern, 255);
    for (int y = 0; y < 8; y += 2)
        for (int x = 0; x < 8; x += 2)
            putpixel(densePattern, x, y, 0);

    clear_to_color(checkerPattern, 0);
    for (int y = 0; y < 8; y++)
        for (int x = y % 2; x < 8; x += 2)
            putpixel(checkerPattern, x, y, 255);
}

// Start values that other subsystems' fields take at every start-up.
void setStartValues()
{
    cyclePos = 1.0f;
    cycleSpeed = 1.0f;
    stripeMode = 0;
    cycleRepeat = 1;
    paletteNumber = 1;
    shapeKind = 11;
    shapeSize = 32;
    shapeOrbitAngle = 1.0f;
    shapeColour = 1.0f;
    shapeColourStep = 0.7f;
    patternNumber = 1;
}

}  // namespace

bool startEngine()
{
    seedRandom();
    if (!createBitmaps()) {
        stopEngine();
        return false;
    }
    resetTickCount();
    installTick(startTickSpeed);
    registerImageLoaders();
    drawPatterns();
    setStartValues();
    buildPalette();
    clear_bitmap(canvas);
    clear_bitmap(viewBuffer);
    clear_bitmap(halfBuffer);
    if (screen)
        clear_bitmap(screen);
    set_clip_rect(canvas, 2, 2, 638, 478);
    buildViewTables();
    buildPresetTable();
    return true;
}

void stopEngine()
{
    destroyIfSet(canvas);
    destroyIfSet(viewBuffer);
    destroyIfSet(halfBuffer);
    destroyIfSet(screenBuffer);
    destroyIfSet(densePattern);
    destroyIfSet(checkerPattern);
}

void resetTickCount()
{
    tickCount.store(0);
}

void countTick()
{
    tickCount.fetch_add(1);
}

void installTick(int32_t speed)
{
    tickSpeed = speed;
    if (tickTimerHook)
        tickTimerHook(countTick, speed);
}
