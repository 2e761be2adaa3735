// loadImageFile and the reason of the last refused image load.
#include "decoders/image_load.h"

#include <cassert>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// Why the current or last load failed; empty when it has not.
char failure[256];
// Whether one of this program's load functions has started since loadImageFile began.
bool loaderStarted = false;

// Every extension load_bitmap reads once the loaders are registered, with its
// format's name. The library's own TGA and LBM loaders give no reason, so
// loadImageFile names them when they refuse.
const struct {
    const char* extension;
    const char* format;
    bool libraryOnly;
} imageTypes[] = {
    {"png", "PNG", false}, {"jpg", "JPEG", false}, {"jpeg", "JPEG", false}, {"jpe", "JPEG", false},
    {"gif", "GIF", false}, {"bmp", "BMP", false},  {"pcx", "PCX", false},   {"tga", "TGA", true},
    {"lbm", "LBM", true},
};

// Names the refusal of a load that no load function of this program explained.
void explainRefusal(const char* path)
{
    const char* extension = get_extension(path);
    if (*extension == '\0') {
        refuseLoad("no extension to choose a loader by");
        return;
    }
    for (const auto& type : imageTypes)
        if (type.libraryOnly && ustricmp(extension, type.extension) == 0) {
            refuseLoad("%s: refused by the library's loader", type.format);
            return;
        }
    refuseLoad("no loader for the extension \"%s\"", extension);
}

}  // namespace

BITMAP* loadImageFile(const char* path, RGB* palette, PictureFit* fit)
{
    failure[0] = '\0';
    loaderStarted = false;
    setPictureFit(fit);
    BITMAP* picture = load_bitmap(path, palette);
    setPictureFit(nullptr);
    if (picture && (picture->w <= 0 || picture->h <= 0)) {
        destroy_bitmap(picture);
        picture = nullptr;
        refuseLoad("picture has no pixels");
    }
    if (!picture && !loaderStarted)
        explainRefusal(path);
    // Every refusal of our own loaders names its check.
    assert(picture || failure[0] != '\0');
    return picture;
}

const char* imageFormatName(const char* path)
{
    const char* extension = get_extension(path);
    for (const auto& type : imageTypes)
        if (ustricmp(extension, type.extension) == 0)
            return type.format;
    return "";
}

const char* loadFailure()
{
    return failure;
}

void startLoad()
{
    failure[0] = '\0';
    loaderStarted = true;
}

void refuseLoad(const char* format, ...)
{
    if (failure[0] != '\0')
        return;
    std::va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(failure, sizeof failure, format, arguments);
    va_end(arguments);
}

void refuseLoadWithMessage(const char* prefix, const char* message)
{
    char text[200];
    std::snprintf(text, sizeof text, "%s", message);
    const size_t length = std::strlen(text);
    if (length > 0 && text[length - 1] == '.')
        text[length - 1] = '\0';
    // "Not a JPEG file" reads as the other reasons; "IHDR: CRC error" keeps its chunk name.
    if (std::isupper(static_cast<unsigned char>(text[0])) && std::islower(static_cast<unsigned char>(text[1])))
        text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    refuseLoad("%s: %s", prefix, text);
}
