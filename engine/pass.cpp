// One pass of a run.
#include "engine/pass.h"

#include "engine/frame.h"
#include "engine/present.h"
#include "state/pass.h"

#include <allegro.h>

void runPass()
{
    resetTickCount();
    advanceFrame();
    if (screen)
        acquire_screen();
    presentFrame(presentedPicture());
    if (screen)
        release_screen();
    // Counted last, because advanceFrame reads frameCount before this pass has added itself.
    frameCount++;
}
