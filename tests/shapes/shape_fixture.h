// A started engine with every shape switch off, an empty canvas, solid drawing
// and no Shift key; and a reference bitmap clipped like the canvas, for
// pictures drawn with the library's own primitives.
#pragma once

#include "shapes/primitives.h"
#include "shapes/shapes.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class ShapeTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        reference = create_bitmap_ex(8, canvasWidth, canvasHeight);
        clear_bitmap(reference);
        set_clip_rect(reference, 2, 2, 638, 478);
    }
    void TearDown() override
    {
        destroy_bitmap(reference);
        EngineTest::TearDown();
    }

    static std::vector<uint8_t> pixels(BITMAP* bmp) { return bitmapPixels(bmp); }
    static int at(BITMAP* bmp, int x, int y) { return bmp->line[y][x]; }
    static int painted(BITMAP* bmp)
    {
        int n = 0;
        for (uint8_t v : pixels(bmp))
            n += v != 0;
        return n;
    }
    struct Box {
        int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    };
    // The smallest rectangle holding every non-zero pixel.
    static Box paintedBox(BITMAP* bmp)
    {
        Box b;
        for (int y = 0; y < bmp->h; y++)
            for (int x = 0; x < bmp->w; x++)
                if (bmp->line[y][x] != 0) {
                    b.left = std::min(b.left, x);
                    b.right = std::max(b.right, x);
                    b.top = std::min(b.top, y);
                    b.bottom = std::max(b.bottom, y);
                }
        return b;
    }
    static void fill(BITMAP* bmp, int value)
    {
        for (int y = 0; y < bmp->h; y++)
            std::fill_n(bmp->line[y], bmp->w, static_cast<uint8_t>(value));
    }

    BITMAP* reference = nullptr;
};
