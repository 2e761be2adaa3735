// The drift effect (8) and its state: painted pixels copied by a whole-pixel
// shift that speeds up, slows down and turns at random, wrapping at the edges.
#pragma once

// Drift state, read and written only by the drift effect. The limits never
// exceed 6 in magnitude, which the wrap of a shifted copy relies on.
extern float driftAccelX;  // added to driftStepX on every drift call; 1.0 until the first re-draw
extern float driftAccelY;  // added to driftStepY on every drift call
extern float driftLimitX;  // driftStepX stays within -driftLimitX..driftLimitX; 6.0 after a re-draw
extern float driftLimitY;  // the same for driftStepY
extern float driftStepX;   // current shift along x per call, in pixels (truncated when used)
extern float driftStepY;   // current shift along y per call

// The drift at rest: acceleration 1.0, limits 2.0, steps 0. Called by resetEffects.
void resetDrift();

// Effect 8 once over `canvas`, in place, drawing random numbers in their fixed
// order; re-draws the acceleration when frameCount is a multiple of 61.
void driftEffect();
