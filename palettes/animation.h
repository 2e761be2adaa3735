// Palette animation: the pulsing entries and the moving, recoloured colour cycle.
#pragma once

#include <cstdint>

// Hue offset in degrees, 0..360; advanced by hueSpeed at each rebuild. Written
// by the rebuild, presets and view-effect images.
extern float hueAngle;
// Degrees added to hueAngle per rebuild; non-zero rebuilds every frame.
// Written by presets and view-effect images.
extern float hueSpeed;
// Added to each colour's saturation (result 0..1). Written by view-effect images.
extern float saturationShift;
// Times 64, added to each colour's value (result 0..63). Written by view-effect images.
extern float brightnessShift;
// Components up to 31 are lowered and those above raised by this amount,
// then kept in 1..62. Written by view-effect images.
extern int32_t paletteContrast;
// 1: every 16th source entry brightened by 32; 2: made grey 31; else none.
// Written by start-up and view-effect images.
extern int32_t stripeMode;
// Source cycle the rebuild reads: 3 sourceCycle2, 4 sourceCycle4, any other
// value sourceCycle1. Written by start-up and view-effect images.
extern int32_t cycleRepeat;
// Rotation position of the colour cycle, 1.0..128.0. Written by start-up, the
// rotation step and every rebuild; read by the streak view.
extern float cyclePos;
// cyclePos as the last rotation step left it. Written by the rotation step only.
extern float cyclePrevPos;
// Amount cyclePos moves per step. Written by start-up and image loading.
extern float cycleSpeed;
// 0: cyclePos falls and colours travel to higher entries; 1: it rises and they
// travel to lower entries; 2.. : rises in the rotation step, kept by the rebuild.
// Written by view-effect images.
extern int32_t cycleDirection;
// 0 rising, 1 falling: entry 240 (grey), the red of 241, the green of 242, the
// blue of 243. Reset by buildPalette, turned by animatePalette.
extern int32_t pulseDirection[4];

// The recolouring settings at the last rebuild animatePalette made; any
// difference (or a running hue drift) makes the next frame rebuild.
struct PaletteSnapshot {
    float hueAngle;
    float saturationShift;
    float brightnessShift;
    int32_t paletteContrast;
    int32_t cycleRepeat;
    int32_t paletteNumber;
    int32_t stripeMode;
    int32_t invertPalette;
};
// Starts (resetPaletteAnimation) with paletteContrast 1 so that the first frame
// rebuilds. Written by animatePalette and, before a random palette change, by
// the frame controller (its paletteNumber).
extern PaletteSnapshot paletteSnapshot;

// The recolouring a run starts with and an ordinary image returns to: no hue
// angle or drift, no saturation, brightness or contrast shift, no stripes,
// cycleRepeat 1, cycleSpeed 1. Called by resetPaletteAnimation and the image start.
void resetRecolouring();

// The start of a run: resetRecolouring, cyclePos 1 (cyclePrevPos 0), falling
// direction, pulses rising, a snapshot that makes the first frame rebuild, and
// pixelTable black. Called by startEngine.
void resetPaletteAnimation();

// One frame of palette animation: pulses entries 240..243, then either rotates
// the cycle one place when cyclePos crosses a whole number or, when a
// recolouring setting changed, rebuilds it; either change is passed on through
// rebuildPixelTable. Once per frame, from the frame controller.
void animatePalette();

// Advances hueAngle by hueSpeed, rewrites paint palette entries 1..128 from
// the source cycle at the rotation position, with stripes, contrast and the
// hue, saturation and value shift, then moves cyclePos one step. Does not
// touch pixelTable. Called by animatePalette and buildPalette.
void rebuildPalette();
