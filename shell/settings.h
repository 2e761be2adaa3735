// Settings store: the user's seven stored choices, kept in a per-user key file,
// $XDG_CONFIG_HOME/Quorvane/Marbleflow Screensaver.conf (~/.config by default).
#pragma once

#include <cstdint>
#include <string>

// Path of the image the image start loads. Written by loadSettings and the
// configuration dialog.
extern std::string imagePath;
// The six options. The program stores 0 or 1; readers compare with 1, except
// fastChange, which counts when non-zero. Written by loadSettings and the
// configuration dialog; the preset start turns the first four off for its run.
extern int32_t randPallete;    // random palette changes
extern int32_t drawRandShape;  // shapes stamped at the brush point
extern int32_t randEffect;     // random effect at the start and random effect changes
extern int32_t randView;       // random view at the start and random view changes
extern int32_t fastChange;     // shorter period of random changes
extern int32_t usePreset;      // start from a random preset; 0 at program start, never reset by a load

// Sets the defaults, then reads each stored value that can be read on its own
// over its default. A missing or garbled file, or a value that does not parse,
// leaves the default for what cannot be read. usePreset keeps its value unless
// the file holds a readable one.
void loadSettings();

// Stores all seven values, replacing the file atomically: a save that cannot
// complete leaves the previous file as it was. Returns whether it was stored;
// when it was not and `reason` is given, sets it to a one-line reason.
bool saveSettings(std::string* reason = nullptr);

// Where the settings live, from $XDG_CONFIG_HOME or ~/.config.
std::string settingsFilePath();
