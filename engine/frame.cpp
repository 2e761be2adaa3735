#include "engine/frame.h"

#include "palettes/animation.h"

void advanceFrame()
{
    animatePalette();
}
