// Which loader reads which extension, and the library's PCX loader behind its checks.
#include "decoders/loaders.h"

#include "decoders/bmp.h"
#include "decoders/gif.h"
#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/jpeg.h"
#include "decoders/png.h"

#include <new>

namespace {

int le16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}

// The library's PCX loader, once the header promises a picture of sane size and
// a bounded amount of work (the loader decodes bytes-per-line x planes for
// every row, whatever the width).
BITMAP* loadPcxChecked(const char* path, RGB* palette)
{
    std::vector<uint8_t> bytes;
    if (!readImageFile(path, bytes))
        return nullptr;
    if (bytes.size() < 128) {
        refuseLoad("PCX: file ends inside the header");
        return nullptr;
    }
    const uint8_t* header = bytes.data();
    const int bitsPerPlane = header[3];
    const int planes = header[65];
    const int64_t width = int64_t(le16(header + 8)) - le16(header + 4) + 1;
    const int64_t height = int64_t(le16(header + 10)) - le16(header + 6) + 1;
    const int64_t bytesPerLine = le16(header + 66);
    if (bitsPerPlane != 8) {
        refuseLoad("PCX: %d bits per plane not supported", bitsPerPlane);
        return nullptr;
    }
    if (planes != 1 && planes != 3) {
        refuseLoad("PCX: %d colour planes not supported", planes);
        return nullptr;
    }
    if (!checkPictureSize("PCX:", width, height))
        return nullptr;
    if (bytesPerLine * planes * height > 4 * maxPicturePixels) {
        refuseLoad("PCX: bytes per line x planes x height too large");
        return nullptr;
    }
    BITMAP* picture = loadFromMemory(bytes, palette, load_pcx_pf);
    if (!picture)
        refuseLoad("PCX: decoder refused the file");
    return picture;
}

}  // namespace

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
    startLoad();
    try {
        return loadPcxChecked(filename, pal);
    } catch (const std::bad_alloc&) {
        refuseLoad("out of memory");
        return nullptr;
    }
}
