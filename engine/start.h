// How the picture of a run begins: shared by the full-screen run and the render tool.
#pragma once

#include <string>

// The start the stored settings choose: a random preset when usePreset is 1,
// else the stored image, read again from the settings at every load. Call once,
// right after startEngine.
void beginPicture();

// The preset start with preset `index` (0..10).
void beginPresetPicture(int index);

// The image start from `path`, which stays the picture over every later settings
// re-read of the run (pinnedImagePath), whatever the stored path says.
void beginImagePicture(const std::string& path);
