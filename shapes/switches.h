// The shape switches: which kind the painter stamps and how it looks, read by
// the painter and by every kind.
#pragma once

#include <cstdint>

// The shape kinds by number, as shapeKind holds them; 4 and 6..10 draw nothing.
enum ShapeKind : int32_t {
    shapeSunburst = 0,
    shapeSwirl = 1,
    shapeRings = 2,
    shapeColourShift = 3,
    shapeSpline = 5,
    shapeDiscs = 11,
    shapeSquares = 12,
    shapeTriangles = 13,
    shapeDiamond = 14,
    shapeHexagon = 15,
    shapeFivePointedStar = 16,
    shapeSixPointedStar = 17,
};
// The kinds a random change draws from: 0..shapeKindCount - 1 (those that draw
// nothing give way to the discs).
constexpr int32_t shapeKindCount = 18;

// Which kind paintShape draws (a ShapeKind). Written by the frame controller
// (and start-up).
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

// The start of a run: discs of size 32, colour 1.0 stepping by 0.7, orbit
// angle 1.0, every switch and style 0, no chord spin. Called by startEngine.
void resetShapes();

// True when shapeMirror asks for the four-fold shape (1 or 2).
bool drawsFourFold();
