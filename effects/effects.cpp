// The effect fields and the dispatch to the effect in force.
#include "effects/effects.h"

#include "effects/effect_kinds.h"

int32_t effectNumber;
int32_t effectRate;
float driftAccelX;
float driftAccelY;
float driftLimitX;
float driftLimitY;
float driftStepX;
float driftStepY;

void resetEffects()
{
    effectNumber = effectNone;
    effectRate = 0;
    driftAccelX = driftAccelY = 1.0f;
    driftLimitX = driftLimitY = 2.0f;
    driftStepX = driftStepY = 0.0f;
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
    case effectDrip: dripEffect(); break;
    case effectRayPush: rayPushEffect(); break;
    case effectWaveScatter: waveScatterEffect(); break;
    case effectTangentScatter: tangentScatterEffect(); break;
    case effectLife: lifeEffect(); break;
    case effectSoften: softenEffect(); break;
    case effectWhirl: whirlEffect(); break;
    case effectDrift: driftEffect(); break;
    default: break;
    }
}
