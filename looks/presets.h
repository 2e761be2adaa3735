// Presets: the table of eleven complete looks, applying one and stepping it.
#pragma once

#include <cstdint>

// One look: 21 values of 32 bits, in the order of the table's columns.
struct PresetRow {
    int32_t seedPicture;      // painted with paintSeedPicture
    int32_t paletteNumber;    // built-in palette
    int32_t effectCode;       // 1: soften, 2: wave scatter, 3: tangent scatter, else none
    int32_t viewCode;         // 1: the relief view, else none
    int32_t stepLength;       // preset step period in units of 30 frames
    int32_t viewBackground;
    int32_t viewClearColour;
    int32_t viewMirror;
    int32_t effectRate;
    int32_t invertPalette;
    float hueSpeed;
    float reliefDepth;        // at the start of the preset and after each step
    float reliefSpinX;
    float reliefSpinY;
    float reliefSpinZ;
    float reliefDepthSpeed;
    float reliefScale;
    int32_t reliefProjection;
    int32_t reliefCylinder;
    int32_t reliefRingPerRow;
    int32_t tickRate;         // ticks per second
};

constexpr int presetCount = 11;
// presetIndex when no preset is in force.
constexpr int32_t noPreset = -1;

// The eleven looks; filled once by buildPresetTable, never changed after.
extern PresetRow presetTable[presetCount];
// The preset in force, 0..presetCount - 1, or noPreset. Written by applyPreset
// and the image start.
extern int32_t presetIndex;
// Frames between preset steps (the row's step length times 30). Written by applyPreset.
extern int32_t presetStepPeriod;
// Steps taken since the preset in force was applied. Written by applyPreset and stepPreset.
extern int32_t presetStepCount;

// The start of a run: no preset, no step period, no steps. Called by startEngine.
void resetPresets();

// Fills presetTable. Called once, as the last step of startEngine.
void buildPresetTable();

// Applies preset `index` (0..presetCount - 1; others are ignored): palette,
// effect and its rate, view and relief settings, the seed picture, and the tick
// rate. Called by the preset start and the frame controller.
void applyPreset(int index);

// Repaints the preset's picture and resets its relief depth, frameCount to 0,
// and counts the step. Does nothing without a preset.
void stepPreset();
