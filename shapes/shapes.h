// The shape painter: the switches that change how the shape kinds draw. The
// frame controller sets them at random; the shape painter only reads them.
#pragma once

#include <cstdint>

extern int32_t shapeKind;    // which kind is drawn, 0..17 (never 4, 6 or 10 from the frame controller)
extern int32_t shapeSize;    // size passed to the painter, 20..91; set by the frame controller
extern int32_t shapeJitter;  // 1: shake the stamp point and shrink the size at random
extern int32_t shapeOrbit;   // 1: move the stamp point along a circle about the brush point
extern int32_t shapeGrid;    // 0 no snapping; 1, 2, 3: snap to a grid of 10, 20, 40 pixels
extern int32_t shapeMirror;  // 0 one shape; 1 four-fold, mirrored about column 320 and row 240; 2 see the painter
extern int32_t shapeInner;   // 1: the solid kinds also draw a smaller inner shape
extern int32_t shapeStyleA;  // style switch of kinds 1 and 3; the frame controller sets exactly one of A, B
extern int32_t shapeStyleB;  // style switch of kinds 0, 1, 2 and 11..17
