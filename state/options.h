// The user's choices as plain data: the picture to start from, six options
// and the time between passes. The settings store reads and writes them; the painters only read them.
#pragma once

#include <cstdint>
#include <string>

// Path of the image the image start loads. Written by loadSettings and the
// configuration dialog.
extern std::string imagePath;
// imagePath of a fresh account: no picture chosen, and no file that loads.
extern const char* const defaultImagePath;
// The six options. The program stores 0 or 1; readers compare with 1, except
// fastChange, which counts when non-zero. Written by loadSettings and the
// configuration dialog; the preset start turns the first four off for its run.
extern int32_t randPallete;    // random palette changes
extern int32_t drawRandShape;  // shapes stamped at the brush point
extern int32_t randEffect;     // random effect at the start and random effect changes
extern int32_t randView;       // random view at the start and random view changes
extern int32_t fastChange;     // shorter period of random changes
extern int32_t usePreset;      // start from a random preset; 0 at program start, never reset by a load

// Microseconds between passes of the default look (60 a second by default),
// from minPassDelay to maxPassDelay; a preset's own rate is scaled by the same
// factor (installTick). Written by loadSettings, the display mode's --delay and
// the configuration dialog.
extern int32_t passDelay;
constexpr int32_t defaultPassDelay = 16667;
constexpr int32_t minPassDelay = 1000;
constexpr int32_t maxPassDelay = 1000000;

// Re-reads the stored choices into the fields above. The image reload calls it;
// the shell installs the settings store's load (with a run's own overrides on
// top where it has any). Null: nothing is re-read.
extern void (*optionsReloadHook)();

// The defaults of a fresh account: image "None", the first four options on,
// fastChange off, passDelay 16,667; usePreset keeps its value. The fields hold these from
// program start; loadSettings starts from them.
void resetOptions();
