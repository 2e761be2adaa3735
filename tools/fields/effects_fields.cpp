// Fields of the canvas effects: the current effect, its rate and the drift state.
#include "effects/effects.h"
#include "looks/seed_pictures.h"
#include "state/canvas.h"
#include "tools/fields/fields.h"

#include <random>

namespace {

int32_t noiseShare = -1;
int32_t seedPicture = -1;

// A seed picture painted over the canvas as presets lay it, the palette left alone.
bool paintSeed(const std::string& text)
{
    int32_t number = 0;
    if (!parseInt(text, number) || number < 1 || number > 11)
        return false;
    paintSeedPicture(number, 0);
    seedPicture = number;
    return true;
}

// A painted canvas for trying the effects before any painter runs: every pixel
// of the canvas, borders included, is 1..128 with `share` percent chance, else
// 0, from a generator of its own so that the engine's draws are left as they were.
bool fillCanvasWithNoise(const std::string& text)
{
    int32_t share = 0;
    if (!parseInt(text, share) || share < 0 || share > 100)
        return false;
    std::mt19937 gen(static_cast<uint32_t>(share));
    std::uniform_int_distribution<int> percent(0, 99), index(1, 128);
    for (int y = 0; y < canvasHeight; y++)
        for (int x = 0; x < canvasWidth; x++)
            canvas->line[y][x] = static_cast<uint8_t>(percent(gen) < share ? index(gen) : 0);
    noiseShare = share;
    return true;
}

void describe(FieldList& f)
{
    f.push_back(intField("effectNumber", effectNumber));
    f.push_back(intField("effectRate", effectRate));
    // Tool only: --set canvasNoise=P fills the canvas with P percent painted noise;
    // reported as the last P given (-1: none).
    f.push_back({"canvasNoise", [] { return nlohmann::json(noiseShare); }, fillCanvasWithNoise});
    // Tool only: --set canvasSeedPicture=N paints seed picture N (1..11) into the
    // canvas; reported as the last N given (-1: none).
    f.push_back({"canvasSeedPicture", [] { return nlohmann::json(seedPicture); }, paintSeed});
    f.push_back(floatField("driftAccelX", driftAccelX));
    f.push_back(floatField("driftAccelY", driftAccelY));
    // The drift wraps a shifted copy back with one step, which holds for shifts up to 6.
    f.push_back(floatField("driftLimitX", driftLimitX, -6.0f, 6.0f));
    f.push_back(floatField("driftLimitY", driftLimitY, -6.0f, 6.0f));
    f.push_back(floatField("driftStepX", driftStepX));
    f.push_back(floatField("driftStepY", driftStepY));
}

const FieldGroup group(describe);

}  // namespace
