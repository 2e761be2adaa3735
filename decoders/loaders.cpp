#include "decoders/loaders.h"

#include "decoders/bmp.h"
#include "decoders/gif.h"
#include "decoders/jpeg.h"
#include "decoders/png.h"

#include <allegro.h>

#include <cstring>

namespace {

// Reads the first count bytes of the file at path; false when it has fewer.
bool readStart(const char* path, unsigned char* bytes, long count)
{
    PACKFILE* file = pack_fopen(path, "r");
    if (!file)
        return false;
    const long got = pack_fread(bytes, count, file);
    pack_fclose(file);
    return got == count;
}

int le16(const unsigned char* p)
{
    return p[0] | p[1] << 8;
}

// The library's PCX loader, once the header promises a picture of sane size and
// a bounded amount of work (the loader decodes bytes-per-line x planes for
// every row, whatever the width).
BITMAP* loadPcxChecked(const char* path, RGB* palette)
{
    unsigned char header[128];
    if (!readStart(path, header, sizeof header))
        return nullptr;
    const int bitsPerPlane = header[3];
    const int planes = header[65];
    const int64_t width = int64_t(le16(header + 8)) - le16(header + 4) + 1;
    const int64_t height = int64_t(le16(header + 10)) - le16(header + 6) + 1;
    const int64_t bytesPerLine = le16(header + 66);
    if (bitsPerPlane != 8 || (planes != 1 && planes != 3) || !pictureSizeAllowed(width, height))
        return nullptr;
    if (bytesPerLine * planes * height > 4 * maxPicturePixels)
        return nullptr;
    PACKFILE* file = pack_fopen(path, "r");
    if (!file)
        return nullptr;
    BITMAP* picture = load_pcx_pf(file, palette);
    pack_fclose(file);
    return picture;
}

}  // namespace

bool pictureSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= maxPicturePixels && height <= maxPicturePixels &&
           width * height <= maxPicturePixels;
}

void registerImageLoaders()
{
    // The library appends to its list on every call; once is enough.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    register_bitmap_file_type("png", loadPng, nullptr);
    register_bitmap_file_type("jpg", loadJpeg, nullptr);
    register_bitmap_file_type("gif", loadGif, nullptr);
}

BITMAP* load_bmp(const char* filename, RGB* pal)
{
    return loadBmp(filename, pal);
}

BITMAP* load_pcx(const char* filename, RGB* pal)
{
    return loadPcxChecked(filename, pal);
}
