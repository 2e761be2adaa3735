// A started engine whose palette settings are back at their neutral values,
// whatever an earlier test in the process left.
#pragma once

#include "palettes/animation.h"
#include "palettes/build.h"
#include "palettes/palette.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <vector>

class PaletteTest : public EngineTest {
protected:
    void SetUp() override
    {
        hueAngle = hueSpeed = saturationShift = brightnessShift = 0.0f;
        paletteContrast = 0;
        cycleDirection = 0;
        invertPalette = 0;
        cyclePrevPos = 0.0f;
        paletteSnapshot = {0.0f, 0.0f, 0.0f, 1, 0, 0, 0, 0};
        EngineTest::SetUp();
    }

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
