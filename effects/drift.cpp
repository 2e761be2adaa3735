// Effect 8, drift: painted pixels copied by a slowly changing, wrapping shift.
#include "effects/drift.h"

#include "effects/effect_kinds.h"
#include "state/canvas.h"
#include "state/pass.h"

#include <allegro.h>

#include <cstdint>

float driftAccelX;
float driftAccelY;
float driftLimitX;
float driftLimitY;
float driftStepX;
float driftStepY;

namespace {

// Adds the acceleration to a drift step and holds it within the limit.
void advanceDriftStep(float& step, float accel, float limit)
{
    step = step + accel;
    if (step > limit)
        step = limit;
    if (step < -limit)
        step = -limit;
}

// One wrap step with the period size - 1 (639 columns, 479 rows): enough for
// shifts of at most 6.
int wrapDrift(int v, int size)
{
    if (v < 0)
        return v + (size - 1);
    if (v > size - 1)
        return v - (size - 1);
    return v;
}

}  // namespace

void resetDrift()
{
    driftAccelX = driftAccelY = 1.0f;
    driftLimitX = driftLimitY = 2.0f;
    driftStepX = driftStepY = 0.0f;
}

void driftEffect()
{
    if (frameCount % 61 == 0) {
        const int a = drawBelow(100);
        const int b = drawBelow(100);
        const float k = 1.0f / 150.0f;
        driftAccelX = static_cast<float>(a - 50) * k;
        driftAccelY = static_cast<float>(b - 50) * k;
        driftLimitX = 6.0f;
        driftLimitY = 6.0f;
    }
    advanceDriftStep(driftStepX, driftAccelX, driftLimitX);
    advanceDriftStep(driftStepY, driftAccelY, driftLimitY);
    const int dx = static_cast<int>(driftStepX);
    const int dy = static_cast<int>(driftStepY);
    if (dx == 0 && dy == 0)
        return;

    // Each column's wrapped target, once per call rather than at every visit.
    int targetColumn[canvasWidth];
    for (int x = 0; x < canvasWidth; x++)
        targetColumn[x] = wrapDrift(x + dx, canvasWidth);
    for (int y = 0; y < canvasHeight;) {
        const uint8_t* row = canvas->line[y];
        uint8_t* target = canvas->line[wrapDrift(y + dy, canvasHeight)];
        for (int x = 0; x < canvasWidth;) {
            const uint8_t v = row[x];
            if (v != 0)
                target[targetColumn[x]] = v;
            x += drawBelow(3) + 1;
        }
        y += drawBelow(3) + 1;
    }
}
