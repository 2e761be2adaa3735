// The eleven looks, applying one and stepping it.
#include "looks/presets.h"

#include "effects/effects.h"
#include "looks/seed_pictures.h"
#include "palettes/animation.h"
#include "palettes/palette.h"
#include "state/pass.h"
#include "views/relief.h"
#include "views/tables.h"
#include "views/views.h"

// Filled from presetRows by buildPresetTable. applyPreset and stepPreset read only this copy.
PresetRow presetTable[presetCount];
int32_t presetIndex;
int32_t presetStepPeriod;
int32_t presetStepCount;

// 21 fields of 4 bytes with no padding: 21 x 4 = 84.
static_assert(sizeof(PresetRow) == 84, "a preset row is 21 values of 32 bits");

namespace {

// The looks, one row each; the floats are the nearest single-precision values.
constexpr PresetRow presetRows[presetCount] = {
    {1, 1, 1, 1, 40, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.002f, -0.002f, 0.0015f, -0.35f, 40.74367f, 0, 1, 0, 50},
    {2, 1, 1, 1, 40, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.002f, -0.002f, 0.0015f, -0.35f, 40.74367f, 0, 1, 0, 50},
    {3, 3, 0, 1, 70, 0, 130, 0, 0, 0, 0.0f, 0.0f, 0.004f, 0.004f, -0.004f, -0.6f, 40.74367f, 3, 1, 1, 50},
    {4, 10, 0, 1, 125, 0, 0, 0, 0, 0, 0.0f, -900.0f, 0.002f, 0.002f, 0.002f, 0.3f, 40.74367f, 3, 0, 1, 50},
    {5, 1, 0, 1, 120, 0, 0, 1, 0, 0, 0.0f, 0.0f, 0.004f, 0.0f, 0.0f, -0.35f, 81.48734f, 1, 0, 1, 50},
    {6, 2, 2, 1, 40, 0, 0, 0, 0, 0, 0.0f, 0.0f, 0.002f, -0.002f, 0.0015f, -0.35f, 40.74367f, 0, 0, 0, 45},
    {7, 3, 0, 1, 120, 2, 0, 0, 0, 0, 0.0f, -500.0f, -0.0006f, -0.0005f, 0.0004f, 0.1f, 40.74367f, 4, 0, 0, 50},
    {8, 1, 1, 1, 120, 0, 0, 1, 2, 0, 0.0f, 260.0f, 0.0006f, 0.0f, -0.0014f, -0.2f, 40.74367f, 4, 0, 0, 60},
    {9, 7, 0, 1, 120, 0, 0, 0, 0, 1, 0.0f, 0.0f, 0.0f, 0.0f, -0.005f, -0.125f, 81.48734f, 1, 0, 1, 60},
    {10, 5, 1, 1, 45, 0, 130, 0, 0, 0, 0.0f, 0.0f, 0.004f, -0.005f, 0.01f, 0.0f, 122.23101f, 2, 1, 1, 40},
    {11, 4, 1, 1, 45, 0, 130, 0, 0, 0, 0.0f, 0.0f, 0.005f, -0.005f, 0.01f, -0.45f, 122.23101f, 2, 0, 1, 45},
};

// Maps a row's effectCode to an effect. For example, 2 gives effectWaveScatter, and 0 or any other
// unlisted code gives effectNone.
int32_t effectOfCode(int32_t code)
{
    switch (code) {
    case 1: return effectSoften;
    case 2: return effectWaveScatter;
    case 3: return effectTangentScatter;
    default: return effectNone;
    }
}

}  // namespace

void resetPresets()
{
    presetIndex = noPreset;
    presetStepPeriod = 0;
    presetStepCount = 0;
}

void buildPresetTable()
{
    for (int i = 0; i < presetCount; i++)
        presetTable[i] = presetRows[i];
}

void applyPreset(int index)
{
    // An out-of-range index returns before anything is written, so presetIndex and every setting
    // keep their values.
    if (index < 0 || index >= presetCount)
        return;
    const PresetRow& row = presetTable[index];
    paletteNumber = row.paletteNumber;
    presetIndex = index;
    effectNumber = effectOfCode(row.effectCode);
    viewNumber = row.viewCode == 1 ? viewRelief : viewNone;
    viewBackground = row.viewBackground;
    effectRate = row.effectRate;
    viewClearColour = row.viewClearColour;
    viewMirror = row.viewMirror;
    // paletteNumber, invertPalette, hueAngle and hueSpeed are all set before paintSeedPicture
    // because, with buildFirst 1, it builds the palette from them. The build's rebuild also
    // advances hueAngle by hueSpeed once.
    hueAngle = 0.0f;
    hueSpeed = row.hueSpeed;
    invertPalette = row.invertPalette;
    paintSeedPicture(row.seedPicture, 1);
    reliefSpinX = row.reliefSpinX;
    reliefDepth = row.reliefDepth;
    reliefDepthSpeed = row.reliefDepthSpeed;
    reliefSpinZ = row.reliefSpinZ;
    reliefCylinder = row.reliefCylinder;
    reliefProjection = row.reliefProjection;
    reliefSpinY = row.reliefSpinY;
    reliefScale = row.reliefScale;
    reliefRingPerRow = row.reliefRingPerRow;
    // The relief angles restart at 0 on every apply. stepPreset leaves them running.
    reliefAngleX = reliefAngleY = reliefAngleZ = 0.0f;
    // tickRate is ticks per second, so a row with 50 gives timerClockHz / 50 clock counts per
    // tick. Every row in the table is non-zero.
    installTick(timerClockHz / row.tickRate);
    // For example, stepLength 40 gives 1200 frames and 125 gives 3750.
    presetStepPeriod = row.stepLength * 30;
    presetStepCount = 0;
}

void stepPreset()
{
    if (presetIndex == noPreset)
        return;
    const PresetRow& row = presetTable[presetIndex];
    // buildFirst 0 repaints the seed picture without rebuilding the palette, so the palette
    // animation carries on across steps.
    paintSeedPicture(row.seedPicture, 0);
    reliefDepth = row.reliefDepth;
    frameCount = 0;
    presetStepCount++;
}
