// Canvas effects: the eight in-place operations on the canvas that smear the
// paint already there, selected by effectNumber.
#pragma once

#include "effects/drift.h"

#include <cstdint>

// The effects by number, as effectNumber holds them (effect_kinds.h says what
// each does); 0 or any other value is none.
enum Effect : int32_t {
    effectNone = 0,
    effectDrip = 1,
    effectRayPush,
    effectWaveScatter,
    effectTangentScatter,
    effectLife,
    effectSoften,
    effectWhirl,
    effectDrift,
};
// The effects a random change chooses from: 1..effectCount.
constexpr int32_t effectCount = 8;

// The current effect (an Effect). Written by the start of a run, the frame
// controller, preset application and image loading.
extern int32_t effectNumber;
// When the effect runs: 0 every pass, 1 on passes with an even frameCount, 2 on
// multiples of 3, anything else never. Written by the image start (1) and preset
// application; read by the frame controller.
extern int32_t effectRate;

// The start of a run: no effect, running every pass, the drift at rest
// (acceleration 1.0, limits 2.0, steps 0). Called by startEngine.
void resetEffects();

// Runs the effect effectNumber names once over `canvas`, in place, drawing
// random numbers in their fixed order; numbers outside 1..8 return at once. Reads
// frameCount (drift). Call with the engine started.
void applyCanvasEffect();
