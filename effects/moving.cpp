// Effect 7, whirl: painted pixels carried a small random turn about the centre.
#include "effects/effect_kinds.h"
#include "state/canvas.h"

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
