// The views: re-mappings of the canvas into viewBuffer, redrawn every frame
// while a view is selected.
#pragma once

#include <allegro.h>

#include <cstdint>

// The views by number, as viewNumber holds them; any other value shows nothing.
enum View : int32_t {
    viewNone = 0,
    viewStreak = 1,  // every third pixel drawn as a short streak along its ray from the centre
    viewZoom,        // each pixel moved along its ray by a depth that follows its colour
    viewRipple,      // the canvas with wandering rings of colour shift added
    viewRelief,      // the canvas as a turning relief of points (views/relief.h)
};
// The views a random change chooses from: 1..viewCount.
constexpr int32_t viewCount = 4;

// How viewBuffer starts each frame, as viewBackground holds it.
enum ViewBackground : int32_t {
    backgroundCleared = 0,  // cleared to viewClearColour
    backgroundTrails,       // kept from the last frame
    backgroundChecker,      // the last frame with the checker half (x + y even) set to 0
};
constexpr int32_t viewBackgroundCount = 3;

// The view in force (a View). Written by the run's start, the frame
// controller's view change and presets.
extern int32_t viewNumber;
// How viewBuffer starts each frame (a ViewBackground). Written by the frame
// controller's view change and presets.
extern int32_t viewBackground;
// Colour index viewBuffer is cleared to under viewBackground 0; presets set it.
extern int32_t viewClearColour;
// 1: after the view, the left half of viewBuffer is mirrored onto the right
// half. Presets set it.
extern int32_t viewMirror;
// The zoom view's running depth offset, 0..511; the zoom view advances it once
// per frame, nothing resets it.
extern uint32_t zoomCounter;

// The start of a run: no view, a cleared background of colour 0, no mirror,
// the zoom counter at 0. Called by startEngine.
void resetViews();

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
