// How the picture of a run begins: shared by the full-screen run and the render tool.
#pragma once

// The start the options choose: a random preset when usePreset is 1, else the
// image at imagePath. Call once, right after startEngine.
void beginPicture();

// The preset start with preset `index` (0..presetCount - 1): the preset, with
// the random changes off for the run (the stored options stay as they are).
void beginPresetPicture(int index);

// The image start: no preset, the effect every second pass, the image at
// imagePath laid with its parameters, a random effect and view where the
// options ask for them, and the change period the options choose.
void beginImagePicture();
