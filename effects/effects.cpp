// The effect fields and the dispatch to the effect in force.
#include "effects/effects.h"

#include "effects/drift.h"
#include "effects/effect_kinds.h"

int32_t effectNumber;
int32_t effectRate;

void resetEffects()
{
    effectNumber = effectNone;
    effectRate = 0;
    // Drift is the only effect that keeps state between calls, so without this reset a new run
    // would start with the previous run's step, acceleration and limits.
    resetDrift();
}

void applyCanvasEffect()
{
    // Each effect draws its own number of random values, and the default case draws none, so the
    // effect in force shifts every later draw.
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
