#include "decoders/loaders.h"

#include "decoders/bmp.h"
#include "decoders/gif.h"
#include "decoders/jpeg.h"
#include "decoders/png.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

struct MemoryFile {
    const uint8_t* data;
    long size;
    long position;
};

int memoryClose(void* userdata)
{
    delete static_cast<MemoryFile*>(userdata);
    return 0;
}

int memoryGetc(void* userdata)
{
    auto* m = static_cast<MemoryFile*>(userdata);
    return m->position < m->size ? m->data[m->position++] : EOF;
}

int memoryUngetc(int c, void* userdata)
{
    auto* m = static_cast<MemoryFile*>(userdata);
    if (c == EOF || m->position == 0)
        return EOF;
    m->position--;
    return c;
}

long memoryRead(void* destination, long n, void* userdata)
{
    auto* m = static_cast<MemoryFile*>(userdata);
    const long count = std::max(0L, std::min(n, m->size - m->position));
    std::memcpy(destination, m->data + m->position, size_t(count));
    m->position += count;
    return count;
}

int memoryPutc(int, void*)
{
    return EOF;
}

long memoryWrite(const void*, long, void*)
{
    return 0;
}

int memorySeek(void* userdata, int offset)
{
    auto* m = static_cast<MemoryFile*>(userdata);
    if (offset < 0)
        return -1;
    m->position += std::min(long(offset), m->size - m->position);
    return 0;
}

int memoryEof(void* userdata)
{
    auto* m = static_cast<MemoryFile*>(userdata);
    return m->position >= m->size;
}

int memoryError(void*)
{
    return 0;
}

const PACKFILE_VTABLE memoryVtable = {memoryClose, memoryGetc, memoryUngetc, memoryRead, memoryPutc,
                                      memoryWrite, memorySeek, memoryEof,    memoryError};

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
    if (!readImageFile(path, bytes) || bytes.size() < 128)
        return nullptr;
    const uint8_t* header = bytes.data();
    const int bitsPerPlane = header[3];
    const int planes = header[65];
    const int64_t width = int64_t(le16(header + 8)) - le16(header + 4) + 1;
    const int64_t height = int64_t(le16(header + 10)) - le16(header + 6) + 1;
    const int64_t bytesPerLine = le16(header + 66);
    if (bitsPerPlane != 8 || (planes != 1 && planes != 3) || !pictureSizeAllowed(width, height))
        return nullptr;
    if (bytesPerLine * planes * height > 4 * maxPicturePixels)
        return nullptr;
    return loadFromMemory(bytes, palette, load_pcx_pf);
}

}  // namespace

bool pictureSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= maxPicturePixels && height <= maxPicturePixels &&
           width * height <= maxPicturePixels;
}

bool readImageFile(const char* path, std::vector<uint8_t>& bytes)
{
    PACKFILE* file = pack_fopen(path, "r");
    if (!file)
        return false;
    bool ok = true;
    try {
        bytes.clear();
        constexpr long chunk = 1 << 16;
        for (;;) {
            const size_t start = bytes.size();
            if (int64_t(start) > maxImageFileBytes) {
                ok = false;
                break;
            }
            bytes.resize(start + chunk);
            const long got = std::max(0L, pack_fread(bytes.data() + start, chunk, file));
            bytes.resize(start + size_t(got));
            if (got < chunk)
                break;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    pack_fclose(file);
    return ok;
}

BITMAP* loadFromMemory(const std::vector<uint8_t>& bytes, RGB* palette, BITMAP* (*loader)(PACKFILE*, RGB*))
{
    auto* memory = new (std::nothrow) MemoryFile{bytes.data(), long(bytes.size()), 0};
    if (!memory)
        return nullptr;
    PACKFILE* file = pack_fopen_vtable(&memoryVtable, memory);  // closing it frees memory
    if (!file) {
        delete memory;
        return nullptr;
    }
    BITMAP* picture = loader(file, palette);
    pack_fclose(file);
    return picture;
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
    try {
        return loadPcxChecked(filename, pal);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
