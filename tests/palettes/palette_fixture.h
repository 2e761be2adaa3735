// A started engine, its palette settings at their start values, with helpers
// to build a palette and read the colour cycle.
#pragma once

#include "palettes/animation.h"
#include "palettes/build.h"
#include "palettes/palette.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <vector>

class PaletteTest : public EngineTest {
protected:
    // Builds palette `number` and runs the frame that rebuilds for it, so that
    // the next frames rotate.
    void buildAndSettle(int number, int invert = 0)
    {
        paletteNumber = number;
        invertPalette = invert;
        buildPalette();
        animatePalette();
    }

    // Paint palette entries 1..128.
    static std::vector<RGB> cycle()
    {
        return std::vector<RGB>(paintPalette + 1, paintPalette + 129);
    }
};

inline bool operator==(const RGB& a, const RGB& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.filler == b.filler;
}

inline std::ostream& operator<<(std::ostream& out, const RGB& c)
{
    return out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
}
