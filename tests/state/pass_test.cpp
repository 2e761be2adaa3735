// The tick's speed under the time between passes: the look's own speed scaled
// by passDelay / 16,667, exactly the look's own at the default.
#include "state/options.h"
#include "state/pass.h"

#include <gtest/gtest.h>

namespace {

int32_t hookedSpeed = 0;

void recordSpeed(void (*)(), int32_t speed)
{
    hookedSpeed = speed;
}

TEST(TickSpeedTest, ScaledByTheDelayTheLooksOwnKept)
{
    struct Case {
        int32_t delay;
        int32_t speed;  // the look's own
        int32_t timer;  // what the timer is given
    };
    const Case cases[] = {
        {defaultPassDelay, startTickSpeed, startTickSpeed},  // 60 a second, to the tick
        {defaultPassDelay, 23863, 23863},                    // a preset at 50 a second
        {33333, startTickSpeed, 39770},                      // 30 a second
        {66667, startTickSpeed, 79542},                      // 15 a second
        {33333, 23863, 47724},                               // the preset at 25 a second
        {minPassDelay, startTickSpeed, 1193},                // 1,000 a second
        {maxPassDelay, 29829, 1789704},                      // a 40-a-second preset at 2/3 of one
        {minPassDelay, 1, 1},                                // never below one tick
    };
    void (*const before)(void (*)(), int32_t) = tickTimerHook;
    tickTimerHook = recordSpeed;
    for (const Case& c : cases) {
        passDelay = c.delay;
        installTick(c.speed);
        EXPECT_EQ(hookedSpeed, c.timer) << c.delay << " " << c.speed;
        EXPECT_EQ(tickSpeed, c.speed);
        EXPECT_EQ(timerSpeed(c.speed), c.timer);
    }
    tickTimerHook = before;
    passDelay = defaultPassDelay;
}

}  // namespace
