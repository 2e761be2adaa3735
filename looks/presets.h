// Stand-in until the presets land: only what the views read.
#pragma once

#include <cstdint>

// The preset in force, 0..10; -1 means none.
extern int32_t presetIndex;
