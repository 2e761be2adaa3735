// Engine state and start-up: the canvas and the other engine bitmaps, the
// frame-pacing counters, and the start and stop of a run.
#pragma once

#include <allegro.h>

#include <atomic>
#include <cstdint>

// Canvas geometry; every canvas-sized loop and blit reads these.
constexpr int canvasWidth = 640;
constexpr int canvasHeight = 480;

// The indexed picture all painting goes into; clip rectangle (2, 2)-(638, 478).
// Created by startEngine; replaced only by loadCanvasImage.
extern BITMAP* canvas;
// The picture a view renders; also scratch space for image loading. 8 bits, 640 x 480.
extern BITMAP* viewBuffer;
// Half-size scratch bitmap of the shape painter. 8 bits, 320 x 240.
extern BITMAP* halfBuffer;
// The true-colour frame presentFrame fills and copies to the screen. 32 bits, 640 x 480.
extern BITMAP* screenBuffer;
// The two 8 x 8 pattern bitmaps (patternBitmaps, in the order dense, checker):
// a set pixel holds 255, a clear one 0.
extern BITMAP* densePattern;    // 0 where x and y are both even; drawing pattern 2
extern BITMAP* checkerPattern;  // 255 where x + y is even; the views' erasing pattern

// Timer ticks since the last resetTickCount; written by the timer thread and the main loop.
extern std::atomic<int32_t> tickCount;
// Passes of the run loop since the last preset step; the run loop adds 1 per pass,
// stepPreset sets it to 0.
extern int32_t frameCount;

// Speed of the tick timer in force, in ticks of the 1193181 Hz timer clock;
// written by installTick.
extern int32_t tickSpeed;
// The timer behind countTick, set by the full-screen run before startEngine:
// called with the handler and its speed, installing it or changing its speed.
// Null where there is no timer (render tool, tests).
extern void (*tickTimerHook)(void (*handler)(), int32_t speed);
// The seed startEngine gives srand; negative means the calendar time.
// Written by the render tool and tests before startEngine.
extern int64_t fixedSeed;

// The timer clock of the tick speeds, in ticks per second.
constexpr int32_t timerClockHz = 1193181;
// Speed of the 60-per-second tick of start-up.
constexpr int32_t startTickSpeed = 19886;

// Creates and fills the engine state: seeds rand(), creates the bitmaps, starts
// the tick, registers the image loaders, draws the pattern bitmaps, sets the
// start values of the other subsystems, builds palette 1, clears the bitmaps
// and `screen`, clips `canvas`, builds the view tables.
// Call once per run, after install_allegro and with `screen` set.
// Returns false (having created nothing) when a bitmap cannot be created.
bool startEngine();

// Destroys every bitmap startEngine created (`canvas` as it stands now).
// Call once after the run loop.
void stopEngine();

// Sets tickCount to 0. Called by startEngine and at the start of every pass.
void resetTickCount();

// The timer handler: adds 1 to tickCount. Safe on any thread.
void countTick();

// (Re)installs countTick at the given speed through tickTimerHook and records
// it in tickSpeed. Installing again only changes the speed.
void installTick(int32_t speed);
