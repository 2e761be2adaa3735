// The relief view: the canvas as a point cloud whose heights are colour
// indices, turned about three axes and projected back into viewBuffer.
// Its projection, cylinder switch and scale are kept with the view tables.
#pragma once

#include <cstdint>

// Current turn about the x, y and z axes in radians; the relief view adds the
// spins every frame, presets set them to 0.
extern float reliefAngleX, reliefAngleY, reliefAngleZ;
// Radians added to the three angles each frame; presets set them.
extern float reliefSpinX, reliefSpinY, reliefSpinZ;
// Depth offset added to every point; the relief view adds reliefDepthSpeed
// every frame, presets and preset steps set it.
extern float reliefDepth;
// Added to reliefDepth each frame; presets set it.
extern float reliefDepthSpeed;
// 1: the cylinder's ring angle restarts at 0 on every row; otherwise it runs
// on from row to row. Presets set it.
extern int32_t reliefRingPerRow;

// Where rotatePoint256 leaves its result.
extern float rotatedX, rotatedY;

// The start of a run: no turn, spins 0.004, -0.003 and 0.002, no depth or
// depth motion, the ring angle restarting on every row. Called by startEngine.
void resetRelief();

// Turns (a, b) by `angle` in 256ths of a full turn and leaves the result in
// rotatedX, rotatedY; the cosine is rounded to single precision.
void rotatePoint256(float a, float b, float angle);

// Draws the relief view into viewBuffer through its row pointers: advances the
// angles and reliefDepth, then plots every painted sample of every second
// column of every second row. Called by renderView for view 4, in solid mode.
void drawReliefView();
