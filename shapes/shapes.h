// The shape painter: one shape stamped into the canvas per frame at the brush
// point (the switches that choose how it looks: shapes/switches.h).
#pragma once

#include "shapes/switches.h"

// Stamps one shape of shapeKind about (x, y) with the given size (1 or more):
// advances shapeColour, applies jitter, orbit and grid to the point, and draws
// into canvas (through halfBuffer for the four-fold radial kinds). Draws with
// random numbers (jitter, spline). Draws in the drawing mode in force, which the
// engine's convention makes that of selectDrawingMode(1), and leaves it so.
// Called by the frame controller once per frame while drawRandShape is 1.
void paintShape(int x, int y, int size);
