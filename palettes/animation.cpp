// Palette animation: the pulses, the turning colour cycle and its recolouring.
#include "palettes/animation.h"

#include "palettes/palette.h"
#include "palettes/pixel_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>

float hueAngle;
float hueSpeed;
float saturationShift;
float brightnessShift;
int32_t paletteContrast;
int32_t stripeMode;
int32_t cycleRepeat;
float cyclePos;
float cyclePrevPos;
float cycleSpeed;
int32_t cycleDirection;
int32_t pulseDirection[4];
PaletteSnapshot paletteSnapshot;

namespace {

// The grey of entry 240 moves all three components but turns on its red alone.
void pulseGrey()
{
    RGB& c = paintPalette[240];
    if (pulseDirection[0] == 0) {
        c.r++, c.g++, c.b++;
        if (c.r >= 45)
            pulseDirection[0] = 1;
    } else {
        c.r--, c.g--, c.b--;
        if (c.r <= 20)
            pulseDirection[0] = 0;
    }
}

void pulseComponent(unsigned char& c, int32_t& direction)
{
    if (direction == 0) {
        c++;
        if (c >= 62)
            direction = 1;
    } else {
        c--;
        if (c <= 4)
            direction = 0;
    }
}

bool settingsChanged()
{
    const PaletteSnapshot& s = paletteSnapshot;
    return hueAngle != s.hueAngle || saturationShift != s.saturationShift || brightnessShift != s.brightnessShift ||
           paletteContrast != s.paletteContrast || cycleRepeat != s.cycleRepeat || paletteNumber != s.paletteNumber ||
           stripeMode != s.stripeMode || invertPalette != s.invertPalette || hueSpeed != 0.0f;
}

void takeSnapshot()
{
    paletteSnapshot = {hueAngle,   saturationShift, brightnessShift, paletteContrast,
                       cycleRepeat, paletteNumber,   stripeMode,      invertPalette};
}

// Moves cyclePos one step in cycleDirection's way, wrapping within 1..128;
// `rebuilding` keeps it still for the directions the rebuild does not move.
void stepCyclePos(bool rebuilding)
{
    if (cycleDirection == 0) {
        cyclePos -= cycleSpeed;
        if (cyclePos < 1.0f)
            cyclePos = 128.0f;
    } else if (cycleDirection == 1 || !rebuilding) {
        cyclePos += cycleSpeed;
        if (cyclePos > 128.0f)
            cyclePos = 1.0f;
    }
}

// Whole entries cyclePos turns the cycle by, in -127..127. The engine keeps
// cyclePos in 1..128; a value set from outside of any size still names an entry.
int cycleTurn()
{
    return static_cast<int>(std::fmod(cyclePos, 128.0f));
}

void rotationStep()
{
    stepCyclePos(false);
    // Truncated on the float side so that no size of cyclePos overflows an int.
    if (std::trunc(cyclePrevPos) != std::trunc(cyclePos)) {
        RGB* first = paintPalette + 1;
        RGB* last = paintPalette + 129;
        if (cycleDirection == 0)
            std::rotate(first, last - 1, last);
        else
            std::rotate(first, first + 1, last);
        rebuildPixelTable();
    }
    cyclePrevPos = cyclePos;
}

// cycleRepeat values that name no source cycle read the cycle as built.
const RGB* sourceCycle()
{
    switch (cycleRepeat) {
    case 3:
        return sourceCycle2;
    case 4:
        return sourceCycle4;
    default:
        return sourceCycle1;
    }
}

struct Colour {
    int r, g, b;
};

void addStripe(Colour& c)
{
    if (stripeMode == 1) {
        c.r = std::min(c.r + 32, 63);
        c.g = std::min(c.g + 32, 63);
        c.b = std::min(c.b + 32, 63);
    } else if (stripeMode == 2) {
        c = {31, 31, 31};
    }
}

int pushContrast(int c)
{
    // Wide arithmetic: a contrast set from outside may be any 32-bit value.
    const int64_t pushed = c <= 31 ? int64_t{c} - paletteContrast : int64_t{c} + paletteContrast;
    return static_cast<int>(std::clamp<int64_t>(pushed, 1, 62));
}

// Shifts hue (in sextants), saturation and value (in 6-bit steps) of one colour.
Colour shiftHsv(Colour c, float hueOffset, float valueOffset)
{
    const int maxC = std::max({c.r, c.g, c.b});
    const int minC = std::min({c.r, c.g, c.b});
    const float d = static_cast<float>(maxC - minC);
    float s = 0.0f, h = 0.0f;
    if (maxC != 0) {
        s = d / static_cast<float>(maxC);
        if (s != 0.0f) {
            if (c.r == maxC)
                h = static_cast<float>(c.g - c.b) / d;
            else if (c.g == maxC)
                h = 2.0f + static_cast<float>(c.b - c.r) / d;
            else
                h = 4.0f + static_cast<float>(c.r - c.g) / d;
        }
    }

    h += hueOffset;
    if (h < 0.0f)
        h += 6.0f;
    else if (h >= 6.0f)
        h -= 6.0f;
    s = std::clamp(s + saturationShift, 0.0f, 1.0f);
    const float v = std::clamp(static_cast<float>(maxC) + valueOffset, 0.0f, 63.0f);

    if (s == 0.0f) {
        const int grey = static_cast<int>(v);
        return {grey, grey, grey};
    }
    const int i = static_cast<int>(h);
    const float f = h - static_cast<float>(i);
    const int p = static_cast<int>(v * (1.0f - s));
    const int q = static_cast<int>(v * (1.0f - s * f));
    const int t = static_cast<int>(v * (1.0f - s * (1.0f - f)));
    const int top = static_cast<int>(v);
    switch (i) {
    case 1:
        return {q, top, p};
    case 2:
        return {p, top, t};
    case 3:
        return {p, q, top};
    case 4:
        return {t, p, top};
    case 5:
        return {top, p, q};
    default:  // 0, and 6 when a hue a hair below 0 rounds up to 6 as it wraps
        return {top, t, p};
    }
}

}  // namespace

void resetRecolouring()
{
    hueAngle = 0.0f;
    hueSpeed = 0.0f;
    saturationShift = 0.0f;
    brightnessShift = 0.0f;
    paletteContrast = 0;
    stripeMode = 0;
    cycleRepeat = 1;
    cycleSpeed = 1.0f;
}

void resetPaletteAnimation()
{
    resetRecolouring();
    cyclePos = 1.0f;
    cyclePrevPos = 0.0f;
    cycleDirection = 0;
    for (int32_t& direction : pulseDirection)
        direction = 0;
    paletteSnapshot = {0.0f, 0.0f, 0.0f, 1, 0, 0, 0, 0};
    std::memset(pixelTable, 0, sizeof pixelTable);
}

void animatePalette()
{
    pulseGrey();
    pulseComponent(paintPalette[241].r, pulseDirection[1]);
    pulseComponent(paintPalette[242].g, pulseDirection[2]);
    pulseComponent(paintPalette[243].b, pulseDirection[3]);

    if (!settingsChanged()) {
        rotationStep();
        return;
    }
    rebuildPalette();
    rebuildPixelTable();
    takeSnapshot();
}

void rebuildPalette()
{
    hueAngle += hueSpeed;
    if (hueAngle > 360.0f)
        hueAngle = 0.0f;
    else if (hueAngle < 0.0f)
        hueAngle = 360.0f;
    const float hueOffset = hueAngle * 0.016666668f;
    const float valueOffset = brightnessShift * 64.0f;

    const RGB* source = sourceCycle();
    const int turn = cycleTurn();
    for (int v = 1; v <= 128; v++) {
        int n = v + turn;
        if (n > 128)
            n -= 128;
        else if (n < 1)
            n += 128;
        Colour c{source[n].r, source[n].g, source[n].b};
        if (n % 16 == 0)
            addStripe(c);
        if (paletteContrast != 0)
            c = {pushContrast(c.r), pushContrast(c.g), pushContrast(c.b)};
        c = shiftHsv(c, hueOffset, valueOffset);
        paintPalette[v].r = static_cast<unsigned char>(c.r);
        paintPalette[v].g = static_cast<unsigned char>(c.g);
        paintPalette[v].b = static_cast<unsigned char>(c.b);
    }

    stepCyclePos(true);
}
