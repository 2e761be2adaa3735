// The shape kinds paintShape dispatches to. Each reads the shape switches of
// shapes/switches.h and draws into canvas; the radial kinds go through halfBuffer
// when four-fold. Call only between startEngine and stopEngine, with the
// engine's drawing-mode convention in force (they leave it so).
#pragma once

// Radial kinds, about the centre (x, y), in colour index `colour`.
// Sunburst: radial lines of an even radius derived from size, colours running
// once through the cycle (64 further in two quarters under shapeStyleB).
void paintSunburst(int x, int y, int size, int colour);
// Swirl: under shapeStyleA two chains of discs half a turn long, the second
// 32 indices behind; otherwise a fan of chords turned by chordSpin, which grows
// by 0.4 per stamp under shapeStyleB.
void paintSwirl(int x, int y, int size, int colour);
// Rings: concentric one-pixel rings, colours stepping down by `step` (0.9 under
// shapeStyleB) outside radius size / 4 and up inside.
void paintRings(int x, int y, int size, int colour, float step);
// Spline: a Bezier curve from (x, y) through three random control points
// (six draws) within size / 2, at least 4, of it.
void paintSpline(int x, int y, int size, int colour);

// Colour shift over the stamp whose bounding square has its top-left corner at
// (x0, y0): moves each reached canvas index one step along the colour cycle,
// down while a Shift key is held (shiftHeld), up otherwise; 129 and 130 stay,
// 0 becomes 1 only under shapeStyleA. Writes rows 3..477, columns 3..637 only.
void paintColourShift(int x0, int y0, int size);

// Solid kinds, in the outer colour (129 - colour under shapeStyleB), with an
// inner figure under shapeInner, four-fold when drawsFourFold().
void paintDiscs(int x, int y, int size, int colour);       // about the centre (x, y)
void paintSquares(int x0, int y0, int size, int colour);   // top-left corner (x0, y0)
void paintTriangles(int x0, int y0, int size, int colour); // top-left corner, apex up
// Diamond, hexagon, five- and six-pointed star (shapeDiamond..shapeSixPointedStar)
// about the centre (x, y); four-fold copies are moved, not flipped. Other kinds
// draw nothing.
void paintPolygonShape(int x, int y, int size, int colour, int kind);
