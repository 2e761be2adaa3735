// The rule of whether a window can be seen.
#include "platform/sight.h"

bool canSee(const Sight& sight)
{
    if (!sight.mapped || sight.coverage == Coverage::full)
        return false;
    return !(sight.powerAnswered && sight.powerSaving && sight.power != MonitorPower::on);
}

