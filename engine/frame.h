// The frame controller: the engine's per-frame scheduler.
#pragma once

// Runs one frame of painting: moves the brush, draws the random events and runs
// each active painter in order. Called once per pass, after resetTickCount and
// before presentFrame.
void advanceFrame();
