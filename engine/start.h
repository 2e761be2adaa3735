// How the picture of a run begins: shared by the full-screen run and the render tool.
#pragma once

#include <string>

// The start the stored settings choose: a random preset when usePreset is 1,
// else the chosen image. Call once, right after startEngine.
void beginPicture();

// The preset start with preset `index` (0..10).
void beginPresetPicture(int index);

// The image start from `path`.
void beginImagePicture(const std::string& path);
