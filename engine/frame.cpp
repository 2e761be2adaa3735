#include "engine/frame.h"

#include "palettes/animation.h"
#include "views/views.h"

void advanceFrame()
{
    animatePalette();
    if (viewNumber != 0)
        renderView();
}
