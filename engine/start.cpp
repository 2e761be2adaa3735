// The two starts of a run's picture: a preset, or the chosen image.
#include "engine/start.h"

#include "effects/effects.h"
#include "engine/frame.h"
#include "looks/image.h"
#include "looks/presets.h"
#include "state/options.h"
#include "state/random.h"
#include "views/views.h"


void beginPicture()
{
    if (usePreset == 1)
        beginPresetPicture(nextRandom() % presetCount);
    else
        beginImagePicture();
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

void beginImagePicture()
{
    presetIndex = noPreset;
    effectRate = 1;
    loadCanvasImage(imagePath, 1);
    if (randEffect == 1)
        effectNumber = 1 + nextRandom() % effectCount;
    if (randView == 1)
        viewNumber = 1 + nextRandom() % viewCount;
    changePeriod = fastChange != 0 ? 220 : 350;
}
