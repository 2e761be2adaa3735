// Whether a picture loads, told before a run lays it.
#include "shell/picture_check.h"

#include "decoders/loaders.h"
#include "looks/image.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Starts Allegro without a system driver when none is running, registers the image loaders and
// asks checkPicture about the file. runPictureCheck prints the verdict in one line and turns it
// into an exit code.
bool checkPictureFile(const std::string& path, std::string& summary)
{
    // Installs only when no driver is present yet, so a second call keeps the library already
    // running.
    if (!system_driver)
        install_allegro(SYSTEM_NONE, &errno, atexit);
    registerImageLoaders();
    const PictureCheck check = checkPicture(path);
    if (!check.loads) {
        summary = check.reason;
        return false;
    }
    summary = std::to_string(check.size.width) + " x " + std::to_string(check.size.height) + " " + check.format;
    return true;
}

int runPictureCheck(const std::string& path)
{
    std::string summary;
    const bool loads = checkPictureFile(path, summary);
    std::printf("%s: %s: %s\n", path.c_str(), loads ? "loads" : "does not load", summary.c_str());
    return loads ? 0 : 1;
}
