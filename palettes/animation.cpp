#include "palettes/animation.h"

float cyclePos = 1.0f;
