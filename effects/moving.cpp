// Effects 7 and 8, which carry painted pixels elsewhere: whirl and drift.
#include "effects/effect_kinds.h"
#include "effects/effects.h"
#include "state/canvas.h"
#include "state/pass.h"

#include <allegro.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr int centreX = canvasWidth / 2;
constexpr int centreY = canvasHeight / 2;

constexpr int whirlAngles = 20000;

// Cosine and sine of each of the whirl's angles r * 0.000001 + 0.02 (as a float),
// worked out once: the whirl turns every painted pixel it visits.
struct WhirlTurns {
    double cosine[whirlAngles];
    double sine[whirlAngles];
    WhirlTurns()
    {
        for (int r = 0; r < whirlAngles; r++) {
            const float angle = static_cast<float>(r * 0.000001 + 0.02);
            cosine[r] = std::cos(static_cast<double>(angle));
            sine[r] = std::sin(static_cast<double>(angle));
        }
    }
};

const WhirlTurns& whirlTurns()
{
    static const WhirlTurns turns;
    return turns;
}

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

void whirlEffect()
{
    const WhirlTurns& turns = whirlTurns();
    for (int y = 0; y < canvasHeight;) {
        const uint8_t* row = canvas->line[y];
        for (int x = 0; x < canvasWidth;) {
            const uint8_t v = row[x];
            if (v != 0) {
                // rotatePoint by the drawn angle, its cosine and sine looked up.
                const int r = drawBelow(whirlAngles);
                const RotatedPoint turned = rotateBy(turns.cosine[r], turns.sine[r], static_cast<float>(x - centreX),
                                                     static_cast<float>(y - centreY));
                const float px = static_cast<float>(static_cast<double>(turned.x) + centreX);
                const float py = static_cast<float>(static_cast<double>(turned.y) + centreY);
                if (px > 0.0f && px < canvasWidth - 1 && py > 0.0f && py < canvasHeight - 1)
                    canvas->line[static_cast<int>(py)][static_cast<int>(px)] = v;
            }
            x += drawBelow(4) + 1;
        }
        y += drawBelow(4) + 1;
    }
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
