// The view tables and the state each view change re-seeds.
#include "views/tables.h"

#include "state/canvas.h"
#include "state/random.h"


int32_t streakTable[400];
int32_t depthTable[256];
ViewBlob blobs[blobCount];
float wobbleX, wobbleY;
float wobbleVX, wobbleVY;
int32_t reliefProjection;
int32_t reliefCylinder;
float reliefScale;

namespace {

void fillStreakTable()
{
    for (int i = 0; i <= 384; i++) {
        const int m = i % 128;
        // Triangle wave of period 128: m = 0 gives 1, m = 64 and 65 give 33, m = 127 gives 2, so
        // entries 0..384 rise and fall three times.
        streakTable[i] = m <= 64 ? 1 + m / 2 : 1 + (129 - m) / 2;
    }
    for (int i = 385; i < 400; i++)
        streakTable[i] = 2;
}

// A magnitude of 4..15 with a random sign: two draws.
float randomWobble()
{
    const int magnitude = nextRandom() % 12 + 4;
    return static_cast<float>(nextRandom() % 2 == 0 ? -magnitude : magnitude);
}

}  // namespace

void resetViewTables()
{
    for (ViewBlob& blob : blobs)
        blob = {0, 0, 0, 0};
    wobbleX = wobbleY = wobbleVX = wobbleVY = 0.0f;
    reliefProjection = projectionPerspective;
    reliefCylinder = 0;
    reliefScale = reliefScaleStart;
}

void buildViewTables(bool presetRunning)
{
    fillStreakTable();
    // Entry 0 is left as it was; entries 1..255 run from -252 (c = 1) through 0 (c = 64) to 764.
    for (int c = 1; c < 256; c++)
        depthTable[c] = 4 * c - 256;

    reliefCylinder = 0;
    // Only projection 0 or 1 is drawn here; reliefScale is set to reliefScaleDouble only outside a
    // preset, and otherwise keeps its value.
    reliefProjection = nextRandom() % 2;
    if (!presetRunning && reliefProjection == projectionCosineSine)
        reliefScale = reliefScaleDouble;

    for (ViewBlob& blob : blobs) {
        // Positions are in 256ths of a pixel, offset by 56 pixels: x lies in 56..canvasWidth + 55
        // before scaling.
        blob.x = (nextRandom() % canvasWidth + 56) * 256;
        blob.y = (nextRandom() % canvasHeight + 56) * 256;
    }

    wobbleX = randomWobble();
    wobbleY = randomWobble();
}
