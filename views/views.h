// Views: re-mappings of the canvas into viewBuffer.
#pragma once

#include <cstdint>

// The view shown: 0 none (the canvas is presented), 1..4 a view into viewBuffer.
// Written by the start of a run, the frame controller and preset application.
extern int32_t viewNumber;
// How a view erases viewBuffer each frame: 0 clear, 1 keep (trails), 2 clear
// the checker half. Written by the frame controller (0..2) and preset application.
extern int32_t viewBackground;
