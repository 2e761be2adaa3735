// The pass counter, the tick that paces the passes, and what the run loop
// samples once per pass for the painters.
#pragma once

#include "platform/platform.h"

#include <atomic>
#include <cstdint>

// Timer ticks since the last resetTickCount; written by the timer thread (countTick)
// and the pass (resetTickCount).
extern std::atomic<int32_t> tickCount;
// Passes of the run loop since the last preset step; the pass adds 1, stepPreset
// sets it to 0.
extern int32_t frameCount;
// Speed of the tick in force, in ticks of the timer clock, as the look asks for
// it (before passDelay scales it); written by installTick.
extern int32_t tickSpeed;
// The timer behind countTick, set by the full-screen run before startEngine:
// called with the handler and its speed, installing it or changing its speed.
// Null where there is no timer (render tool, tests).
extern void (*tickTimerHook)(void (*handler)(), int32_t speed);
// Whether a Shift key was held when this pass began; the run loop samples it so
// that the colour shift never reads the keyboard itself.
extern bool shiftHeld;

// Speed of the 60-per-second tick of start-up.
constexpr int32_t startTickSpeed = timerClockHz / 60;

// The start of a run: no passes, no ticks, no speed, no Shift. Called by startEngine.
void resetPassState();

// Sets tickCount to 0. Called by startEngine and at the start of every pass.
void resetTickCount();

// The timer handler: adds 1 to tickCount. Safe on any thread.
void countTick();

// The timer's speed for a look whose own speed is `speed`: scaled by
// passDelay / defaultPassDelay (the same speed at the default delay), at
// least 1.
int32_t timerSpeed(int32_t speed);

// (Re)installs countTick through tickTimerHook at timerSpeed(speed), and
// records `speed`, the look's own, in tickSpeed. Installing again only changes
// the speed.
void installTick(int32_t speed);
