// The pass counter and the tick.
#include "state/pass.h"

#include "state/options.h"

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

// Scales in 64 bits because speed times passDelay can exceed 2^31. Speed 1000 at passDelay 33334
// gives 33,334,000 / 16667 = 2000, while speed 10 at passDelay 1000 gives 0 and is raised to 1.
int32_t timerSpeed(int32_t speed)
{
    if (passDelay == defaultPassDelay)
        return speed;
    const int64_t scaled = int64_t(speed) * passDelay / defaultPassDelay;
    return int32_t(scaled < 1 ? 1 : scaled > INT32_MAX ? INT32_MAX : scaled);
}

void installTick(int32_t speed)
{
    tickSpeed = speed;
    if (tickTimerHook)
        tickTimerHook(countTick, timerSpeed(speed));
}
