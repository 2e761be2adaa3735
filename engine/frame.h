// The frame controller: the engine's per-frame scheduler.
#pragma once

#include <allegro.h>

#include <cstdint>

// Base period, in passes, of every random change. Set by the start of a run
// (400 preset, 350 image, 220 with fastChange); must be at least 1.
extern int32_t changePeriod;
// The wandering brush point in canvas pixels, not confined to the canvas, and
// its velocity in pixels per pass; moved only by advanceFrame.
extern float brushX, brushY;
extern float brushVX, brushVY;
// brushX, brushY truncated toward zero: where shapes are stamped. Written by advanceFrame.
extern int32_t brushPixelX, brushPixelY;
// Passes since the last random palette, effect and view change; advanceFrame
// counts them and zeroes each when its change fires.
extern int32_t paletteChangeCount;
extern int32_t effectChangeCount;
extern int32_t viewChangeCount;
// Weight of the old colours in the palette cross-fade, in hundredths: 100 at a
// random palette change, 2 less after each fade pass, 0 when no fade runs.
extern int32_t fadeStep;
// Paint palette entries 1..128 (index 0 holds entry 1) just before the last
// random palette change and just after the new palette was built; written by advanceFrame.
extern RGB fadeFromColours[128];
extern RGB fadeToColours[128];

// The start of a run: change period 350, the brush at rest at (0, 0), every
// change counter at 0, no fade. Called by startEngine.
void resetFrameController();

// Runs one frame of painting: moves the brush, draws the random events, runs the
// shape painter, palette animation, canvas effect and view, one step of the
// palette fade and the preset step. Reads the options and frameCount (before the
// pass adds 1 for itself). Called once per pass by runPass, with the engine started.
void advanceFrame();
