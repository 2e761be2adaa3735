#include "tests/views/view_fixture.h"

#include "looks/presets.h"
#include "palettes/animation.h"
#include "shapes/primitives.h"
#include "views/relief.h"
#include "views/tables.h"
#include "views/views.h"

#include <algorithm>
#include <random>

void ViewTest::SetUp()
{
    EngineTest::SetUp();
    // The fields are process-wide: give every test the start values.
    viewNumber = 0;
    viewBackground = 0;
    viewClearColour = 0;
    viewMirror = 0;
    zoomCounter = 0;
    wobbleVX = wobbleVY = 0.0f;
    for (ViewBlob& blob : blobs)
        blob.vx = blob.vy = 0;
    reliefProjection = 0;
    reliefCylinder = 0;
    reliefScale = reliefScaleStart;
    reliefAngleX = reliefAngleY = reliefAngleZ = 0.0f;
    reliefSpinX = 0.004f;
    reliefSpinY = -0.003f;
    reliefSpinZ = 0.002f;
    reliefDepth = 0.0f;
    reliefDepthSpeed = 0.0f;
    reliefRingPerRow = 1;
    presetIndex = -1;
    cyclePos = 1.0f;
}

void ViewTest::TearDown()
{
    viewNumber = 0;
    presetIndex = -1;
    patternNumber = 1;
    selectDrawingMode(1);
    EngineTest::TearDown();
}

std::vector<uint8_t> ViewTest::pixels(BITMAP* bmp)
{
    return bitmapPixels(bmp);
}

int ViewTest::countOther(BITMAP* bmp, uint8_t value)
{
    const std::vector<uint8_t> all = pixels(bmp);
    return static_cast<int>(std::count_if(all.begin(), all.end(), [value](uint8_t v) { return v != value; }));
}

void ViewTest::fillCanvas(uint8_t value)
{
    for (int y = 0; y < canvasHeight; y++)
        std::fill_n(canvas->line[y], canvasWidth, value);
}

void ViewTest::paintNoise(unsigned seed)
{
    std::mt19937 random(seed);
    for (int y = 0; y < canvasHeight; y++)
        for (int x = 0; x < canvasWidth; x++) {
            const unsigned v = random() % 256;
            canvas->line[y][x] = static_cast<uint8_t>(v % 8 == 0 ? 0 : v);
        }
}
