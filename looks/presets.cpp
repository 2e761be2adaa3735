#include "looks/presets.h"

int32_t presetIndex = -1;
