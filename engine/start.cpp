#include "engine/start.h"

#include "effects/effects.h"
#include "engine/frame.h"
#include "looks/presets.h"
#include "shell/settings.h"
#include "views/views.h"

#include <cstdlib>

void beginPicture()
{
    if (usePreset == 1)
        beginPresetPicture(rand() % 11);
    else
        beginImagePicture(imagePath);
}

void beginPresetPicture(int index)
{
    applyPreset(index);
    // A preset run shows the presets alone; the stored options stay as they are.
    randPallete = 0;
    drawRandShape = 0;
    randEffect = 0;
    randView = 0;
    changePeriod = 400;
}

void beginImagePicture(const std::string& /*path*/)
{
    presetIndex = -1;
    effectRate = 1;
    if (randEffect == 1)
        effectNumber = 1 + rand() % 8;
    if (randView == 1)
        viewNumber = 1 + rand() % 4;
    changePeriod = fastChange != 0 ? 220 : 350;
}
