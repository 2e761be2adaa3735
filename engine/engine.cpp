// Engine start-up and teardown.
#include "engine/engine.h"

#include "decoders/loaders.h"
#include "effects/effects.h"
#include "engine/frame.h"
#include "looks/presets.h"
#include "palettes/animation.h"
#include "palettes/build.h"
#include "palettes/palette.h"
#include "platform/memory.h"
#include "shapes/primitives.h"
#include "shapes/shapes.h"
#include "state/canvas.h"
#include "state/pass.h"
#include "state/random.h"
#include "views/relief.h"
#include "views/tables.h"
#include "views/views.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <random>

int64_t fixedSeed = -1;

namespace {

// Runs started in the same second (one per monitor, started together) must
// paint different pictures: the calendar second is mixed with the fine clock
// and the system's entropy, which differ between them.
uint32_t clockSeed()
{
    uint64_t seed = static_cast<uint64_t>(std::llabs(static_cast<long long>(time(nullptr))));
    seed ^= static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) * 0x9e3779b97f4a7c15ull;
    try {
        std::random_device entropy;
        seed ^= (uint64_t(entropy()) << 32) | entropy();
    } catch (const std::exception&) {
        // No entropy source: the clocks alone.
    }
    return static_cast<uint32_t>(seed ^ (seed >> 32));
}

// The seed a fixed run asks for, else one of the clocks and the entropy.
void seedTheRun()
{
    if (fixedSeed >= 0)
        seedRandom(static_cast<uint32_t>(fixedSeed));
    else
        seedRandom(clockSeed());
}

void destroyIfSet(BITMAP*& bmp)
{
    if (bmp)
        destroy_bitmap(bmp);
    bmp = nullptr;
}

// Where the screen is a plain 32-bit memory bitmap of the canvas's size (the
// shared image the X server reads, the render tool's frame), screenBuffer is a
// view of its memory: the frame is presented straight onto the screen and the
// copy between them falls away.
BITMAP* createScreenBuffer()
{
    if (screen && is_memory_bitmap(screen) && bitmap_color_depth(screen) == 32 && screen->w == canvasWidth &&
        screen->h == canvasHeight)
        return create_sub_bitmap(screen, 0, 0, canvasWidth, canvasHeight);
    return create_bitmap_ex(32, canvasWidth, canvasHeight);
}

bool createBitmaps()
{
    canvas = create_bitmap_ex(8, canvasWidth, canvasHeight);
    viewBuffer = create_bitmap_ex(8, canvasWidth, canvasHeight);
    halfBuffer = create_bitmap_ex(8, canvasWidth / 2, canvasHeight / 2);
    screenBuffer = createScreenBuffer();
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

// Every subsystem's fields at the values a run starts from.
void resetSubsystems()
{
    resetPassState();
    resetPalette();
    resetPaletteAnimation();
    resetDrawingMode();
    resetEffects();
    resetShapes();
    resetViewTables();
    resetViews();
    resetRelief();
    resetPresets();
    resetFrameController();
}

}  // namespace

bool startEngine()
{
    keepLargeBlocksMapped();
    seedTheRun();
    if (!createBitmaps()) {
        stopEngine();
        return false;
    }
    resetSubsystems();
    installTick(startTickSpeed);
    registerImageLoaders();
    drawPatterns();
    buildPalette();
    clear_bitmap(canvas);
    clear_bitmap(viewBuffer);
    clear_bitmap(halfBuffer);
    if (screen)
        clear_bitmap(screen);
    set_clip_rect(canvas, 2, 2, 638, 478);
    buildViewTables(presetIndex != noPreset);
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
