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
    // Start-up drew a relief projection (doubling its scale for the second) and
    // turned the colour cycle once: the views start from before those draws.
    reliefProjection = projectionPerspective;
    reliefScale = reliefScaleStart;
    cyclePos = 1.0f;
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
