// Engine start-up and teardown: the engine bitmaps created and filled, every
// subsystem set to its start values, and all of it destroyed at the end.
#pragma once

#include <cstdint>

// The seed startEngine gives the random numbers (seedRandom); negative means one
// of the clocks and the system's entropy, different for runs started together.
// Written by the render tool and tests before startEngine.
extern int64_t fixedSeed;

// Creates and fills the engine state: keeps large memory blocks mapped
// (keepLargeBlocksMapped), seeds the random numbers, creates the
// bitmaps, starts the tick, registers the image loaders, draws the pattern
// bitmaps, sets every subsystem's fields to their start values, builds palette
// 1, clears the bitmaps and `screen`, clips `canvas`, builds the view and
// preset tables. The options (state/options.h) are the caller's and stay as
// they are.
// Call once per run, after install_allegro and with `screen` set (or null).
// Returns false (having created nothing) when a bitmap cannot be created.
bool startEngine();

// Destroys every bitmap startEngine created (`canvas` as it stands now).
// Call once after the run loop.
void stopEngine();
