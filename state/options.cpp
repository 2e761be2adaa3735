// The user's choices and their defaults.
#include "state/options.h"

std::string imagePath;
const char* const defaultImagePath = "None";
int32_t randPallete;
int32_t drawRandShape;
int32_t randEffect;
int32_t randView;
int32_t fastChange;
int32_t usePreset;
int32_t passDelay;
void (*optionsReloadHook)();

void resetOptions()
{
    imagePath = defaultImagePath;
    randPallete = 1;
    drawRandShape = 1;
    randEffect = 1;
    randView = 1;
    fastChange = 0;
    passDelay = defaultPassDelay;
}

namespace {

// The defaults stand from program start, before any load (imagePath, defined
// above in this file, is constructed by then).
const bool optionsStartAtDefaults = (resetOptions(), true);

}  // namespace
