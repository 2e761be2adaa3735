// A started engine whose view fields hold their start values, with helpers to
// paint the canvas and read viewBuffer.
#pragma once

#include "tests/support/engine_fixture.h"

#include <cstdint>
#include <vector>

class ViewTest : public EngineTest {
protected:
    void SetUp() override;

    // Every pixel of an 8-bit bitmap, row after row.
    static std::vector<uint8_t> pixels(BITMAP* bmp);
    // Pixels that differ from `value`.
    static int countOther(BITMAP* bmp, uint8_t value);
    // Fills the whole canvas (clip rectangle ignored) with `value`.
    static void fillCanvas(uint8_t value);
    // Paints every canvas pixel with pseudo-random indices 0..255 (0 about 1 in 8).
    static void paintNoise(unsigned seed);
};
