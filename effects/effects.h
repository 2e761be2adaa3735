// Canvas effects: the eight in-place operations on the canvas that smear the
// paint already there, selected by effectNumber.
#pragma once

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

// Drift state (effect 8), read and written only by the drift effect. The limits
// never exceed 6 in magnitude, which the wrap of a shifted copy relies on.
extern float driftAccelX;  // added to driftStepX on every drift call; 1.0 until the first re-draw
extern float driftAccelY;  // added to driftStepY on every drift call
extern float driftLimitX;  // driftStepX stays within -driftLimitX..driftLimitX; 6.0 after a re-draw
extern float driftLimitY;  // the same for driftStepY
extern float driftStepX;   // current shift along x per call, in pixels (truncated when used)
extern float driftStepY;   // current shift along y per call

// The start of a run: no effect, running every pass, the drift at rest
// (acceleration 1.0, limits 2.0, steps 0). Called by startEngine.
void resetEffects();

// Runs the effect effectNumber names once over `canvas`, in place, drawing
// random numbers in their fixed order; numbers outside 1..8 return at once. Reads
// frameCount (drift). Call with the engine started.
void applyCanvasEffect();

// The tangent scatter's source coordinate: `position` rounded to a float and
// truncated toward zero. False (leaving `index` alone) unless that value is
// finite, fits a 32-bit integer and lies strictly between 0 and `limit`.
// Inline: the tangent scatter asks it twice per visited pixel.
inline bool scatterSourceIndex(double position, int32_t limit, int32_t& index)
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
