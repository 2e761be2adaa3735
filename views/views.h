// The views: re-mappings of the canvas into viewBuffer, redrawn every frame
// while a view is selected.
#pragma once

#include <allegro.h>

#include <cstdint>

// The view in force: 0 none, 1 streak, 2 zoom, 3 ripple, 4 relief. Written by
// the run's start, the frame controller's view change and presets.
extern int32_t viewNumber;
// How viewBuffer starts each frame: 0 cleared to viewClearColour, 1 kept
// (trails), 2 the checker half where x + y is even set to 0. Written by the
// frame controller's view change and presets.
extern int32_t viewBackground;
// Colour index viewBuffer is cleared to under viewBackground 0; presets set it.
extern int32_t viewClearColour;
// 1: after the view, the left half of viewBuffer is mirrored onto the right
// half. Presets set it.
extern int32_t viewMirror;
// The zoom view's running depth offset, 0..511; the zoom view advances it once
// per frame, nothing resets it.
extern uint32_t zoomCounter;

// Draws the frame of the view in force into viewBuffer: the background, the
// view, the mirror. Reads the canvas and the view tables; leaves the drawing
// mode as selectDrawingMode(1) sets it. Does nothing while viewNumber is 0.
// Called once per frame by the frame controller, after the canvas effect.
void renderView();

// Adds `value` to every pixel of the midpoint disc of `radius` about (x, y) on
// an 8-bit bitmap, each pixel once, wrapping into the colour cycle: a result
// above 128 loses 128 (so 128 + 1 gives 1 and 255 + 1 gives 0). Rows and
// columns outside the bitmap are skipped; a negative radius adds nothing.
void addDisc(BITMAP* bmp, int x, int y, int radius, uint8_t value);
