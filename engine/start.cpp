#include "engine/start.h"

#include "shell/settings.h"

#include <cstdlib>

void beginPicture()
{
    if (usePreset == 1)
        beginPresetPicture(rand() % 11);
    else
        beginImagePicture(imagePath);
}

void beginPresetPicture(int /*index*/)
{
}

void beginImagePicture(const std::string& /*path*/)
{
}
