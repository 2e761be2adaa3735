// Keeps the drift state, which lives for the whole process, from leaking
// between tests: saved on construction, put back on destruction.
#pragma once

#include "effects/effects.h"

class DriftStateGuard {
public:
    DriftStateGuard()
        : accelX(driftAccelX), accelY(driftAccelY), limitX(driftLimitX), limitY(driftLimitY), stepX(driftStepX),
          stepY(driftStepY)
    {
    }
    ~DriftStateGuard()
    {
        driftAccelX = accelX;
        driftAccelY = accelY;
        driftLimitX = limitX;
        driftLimitY = limitY;
        driftStepX = stepX;
        driftStepY = stepY;
    }
    DriftStateGuard(const DriftStateGuard&) = delete;
    DriftStateGuard& operator=(const DriftStateGuard&) = delete;

private:
    float accelX, accelY, limitX, limitY, stepX, stepY;
};
