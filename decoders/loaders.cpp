// Loader registration, the picture size limit, the reason of a refused load, the checked PCX loader.
#include "decoders/loaders.h"

#include "decoders/bmp.h"
#include "decoders/gif.h"
#include "decoders/jpeg.h"
#include "decoders/png.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Why the current or last load failed; empty when it has not.
char failure[256];
// Whether one of this program's load functions has started since loadImageFile began.
bool loaderStarted = false;

// The library's own loaders this program leaves in place, by extension and
// format name. They give no reason, so loadImageFile names them when they refuse.
const struct {
    const char* extension;
    const char* format;
} libraryOnlyTypes[] = {{"lbm", "LBM"}, {"tga", "TGA"}};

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

// Names the refusal of a load that no load function of this program explained.
void explainRefusal(const char* path)
{
    const char* extension = get_extension(path);
    if (*extension == '\0') {
        refuseLoad("no extension to choose a loader by");
        return;
    }
    for (const auto& type : libraryOnlyTypes)
        if (ustricmp(extension, type.extension) == 0) {
            refuseLoad("%s: refused by the library's loader", type.format);
            return;
        }
    refuseLoad("no loader for the extension \"%s\"", extension);
}

}  // namespace

BITMAP* loadImageFile(const char* path, RGB* palette)
{
    failure[0] = '\0';
    loaderStarted = false;
    BITMAP* picture = load_bitmap(path, palette);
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

bool pictureSizeAllowed(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= maxPicturePixels && height <= maxPicturePixels &&
           width * height <= maxPicturePixels;
}

bool checkPictureSize(const char* subject, int64_t width, int64_t height)
{
    if (pictureSizeAllowed(width, height))
        return true;
    if (width <= 0 || height <= 0)
        refuseLoad("%s width or height below 1", subject);
    else
        refuseLoad("%s width x height too large", subject);
    return false;
}

bool readImageFile(const char* path, std::vector<uint8_t>& bytes)
{
    PACKFILE* file = pack_fopen(path, "r");
    if (!file) {
        refuseLoad("cannot open the file");
        return false;
    }
    bool ok = true;
    try {
        bytes.clear();
        constexpr long chunk = 1 << 16;
        for (;;) {
            const size_t start = bytes.size();
            if (int64_t(start) > maxImageFileBytes) {
                refuseLoad("file larger than %lld bytes", static_cast<long long>(maxImageFileBytes));
                ok = false;
                break;
            }
            bytes.resize(start + chunk);
            const long got = std::max(0L, pack_fread(bytes.data() + start, chunk, file));
            bytes.resize(start + size_t(got));
            if (got < chunk)
                break;
        }
        if (ok && pack_ferror(file)) {
            refuseLoad("cannot read the file");
            ok = false;
        } else if (ok && bytes.empty()) {
            refuseLoad("empty file");
            ok = false;
        }
    } catch (const std::bad_alloc&) {
        refuseLoad("out of memory");
        ok = false;
    }
    pack_fclose(file);
    return ok;
}

BITMAP* loadFromMemory(const std::vector<uint8_t>& bytes, RGB* palette, BITMAP* (*loader)(PACKFILE*, RGB*))
{
    auto* memory = new (std::nothrow) MemoryFile{bytes.data(), long(bytes.size()), 0};
    if (!memory) {
        refuseLoad("out of memory");
        return nullptr;
    }
    PACKFILE* file = pack_fopen_vtable(&memoryVtable, memory);  // closing it frees memory
    if (!file) {
        delete memory;
        refuseLoad("out of memory");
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
    startLoad();
    try {
        return loadPcxChecked(filename, pal);
    } catch (const std::bad_alloc&) {
        refuseLoad("out of memory");
        return nullptr;
    }
}
