#include "effects/effects.h"

#include "effects/effect_kinds.h"

#include <cmath>

int32_t effectNumber = 0;

float driftAccelX = 1.0f;
float driftAccelY = 1.0f;
float driftLimitX = 2.0f;
float driftLimitY = 2.0f;
float driftStepX = 0.0f;
float driftStepY = 0.0f;

RotatedPoint rotatePoint(float a, float b, float angle)
{
    return rotateBy(std::cos(static_cast<double>(angle)), std::sin(static_cast<double>(angle)), a, b);
}

bool scatterSourceIndex(double position, int32_t limit, int32_t& index)
{
    // Tested before each narrowing, so that neither conversion can be undefined
    // (NaN fails both comparisons).
    if (!(position > -2147483648.0 && position < 2147483648.0))
        return false;
    const float rounded = static_cast<float>(position);
    if (!(rounded > -2147483648.0f && rounded < 2147483648.0f))
        return false;
    const int32_t truncated = static_cast<int32_t>(rounded);
    if (truncated <= 0 || truncated >= limit)
        return false;
    index = truncated;
    return true;
}

void applyCanvasEffect()
{
    switch (effectNumber) {
    case 1: dripEffect(); break;
    case 2: rayPushEffect(); break;
    case 3: waveScatterEffect(); break;
    case 4: tangentScatterEffect(); break;
    case 5: lifeEffect(); break;
    case 6: softenEffect(); break;
    case 7: whirlEffect(); break;
    case 8: driftEffect(); break;
    default: break;
    }
}
