// The canvas and the other engine bitmaps with their sizes: the ground every
// painter draws on. Holds data only; the engine's start-up fills it.
#pragma once

#include <allegro.h>

// Canvas geometry; every canvas-sized loop and blit reads these.
constexpr int canvasWidth = 640;
constexpr int canvasHeight = 480;

// The indexed picture all painting goes into; clip rectangle (2, 2)-(638, 478).
// Created by startEngine and destroyed by stopEngine; replaced only by
// loadCanvasImage (and made at its window's size by the preview).
extern BITMAP* canvas;
// The picture a view renders; also scratch space for image loading. 8 bits,
// 640 x 480, created by startEngine.
extern BITMAP* viewBuffer;
// Half-size scratch bitmap of the shape painter. 8 bits, 320 x 240, created by startEngine.
extern BITMAP* halfBuffer;
// The true-colour frame presentFrame fills and copies to the screen. 32 bits,
// 640 x 480, created by startEngine: over the screen's own memory where the
// screen is a memory bitmap of that size (nothing to copy then).
extern BITMAP* screenBuffer;
// The two 8 x 8 pattern bitmaps (in the order dense, checker), drawn by
// startEngine: a set pixel holds 255, a clear one 0.
extern BITMAP* densePattern;    // 0 where x and y are both even; the drawing pattern 2
// 255 where x + y is even: the pixels the views' checker background erases
// (written straight into viewBuffer's rows, not drawn through this bitmap).
extern BITMAP* checkerPattern;
