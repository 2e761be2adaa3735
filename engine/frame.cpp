#include "engine/frame.h"

#include "views/views.h"

void advanceFrame()
{
    if (viewNumber != 0)
        renderView();
}
