// The pass counter and the tick.
#include "state/pass.h"

std::atomic<int32_t> tickCount;
int32_t frameCount;
int32_t tickSpeed;
void (*tickTimerHook)(void (*handler)(), int32_t speed);
bool shiftHeld;

void resetPassState()
{
    tickCount.store(0);
    frameCount = 0;
    tickSpeed = 0;
    shiftHeld = false;
}

void resetTickCount()
{
    tickCount.store(0);
}

void countTick()
{
    tickCount.fetch_add(1);
}

void installTick(int32_t speed)
{
    tickSpeed = speed;
    if (tickTimerHook)
        tickTimerHook(countTick, speed);
}
