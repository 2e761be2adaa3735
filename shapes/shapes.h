// The shape painter: one shape stamped into the canvas per frame at the brush
// point, and the switches that choose how it looks.
#pragma once

#include <cstdint>

// Which kind paintShape draws: 0 sunburst, 1 swirl, 2 rings, 3 colour shift,
// 5 spline, 11 discs, 12 squares, 13 triangles, 14 diamond, 15 hexagon,
// 16 five-pointed star, 17 six-pointed star; 4, 6..10 draw nothing.
// Written by the frame controller (and start-up).
extern int32_t shapeKind;
// Size the frame controller passes to paintShape, 20..91. Written by the frame controller.
extern int32_t shapeSize;
// Colour position in 1.0..129.0 (exclusive); its integer part is the shape colour.
// Advanced by paintShape only.
extern float shapeColour;
// Amount paintShape adds to shapeColour per call. Set at start-up only.
extern float shapeColourStep;
// 1: shake the stamp point and shrink the size at random. Written by the frame controller.
extern int32_t shapeJitter;
// 1: move the stamp point along a circle about the brush point. Written by the frame controller.
extern int32_t shapeOrbit;
// Angle of the orbit in radians; paintShape adds 0.075 per orbiting call, never wrapped.
extern float shapeOrbitAngle;
// 0: no snapping; 1, 2, 3: snap the stamp point to a grid of 10, 20, 40 pixels.
// Written by the frame controller.
extern int32_t shapeGrid;
// 0: one shape; 1 or 2: the shape four-fold, mirrored about column 320 and
// row 240 (2 draws exactly as 1 for every kind). Written by the frame controller.
extern int32_t shapeMirror;
// 1: the solid kinds also draw a smaller inner figure. Written by the frame controller.
extern int32_t shapeInner;
// Style switches of the kinds; the frame controller sets exactly one of them to 1.
extern int32_t shapeStyleA;  // read by the swirl and the colour shift
extern int32_t shapeStyleB;  // read by the sunburst, swirl, rings and the solid kinds
// Offset in radians added to the swirl's chord angles; grows by 0.4 after each
// swirl stamp made under shapeStyleB, never wrapped. Written by the swirl only.
extern float chordSpin;

// Stamps one shape of shapeKind about (x, y) with the given size (1 or more):
// advances shapeColour, applies jitter, orbit and grid to the point, and draws
// into canvas (through halfBuffer for the four-fold radial kinds). Draws with
// rand() (jitter, spline). Draws in the drawing mode in force, which the
// engine's convention makes that of selectDrawingMode(1), and leaves it so.
// Called by the frame controller once per frame while drawRandShape is 1.
void paintShape(int x, int y, int size);
