// Which loader reads which extension, and the library's PCX loader behind its checks.
#include "decoders/loaders.h"

#include "decoders/bmp.h"
#include "decoders/gif.h"
#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/jpeg.h"
#include "decoders/png.h"
#include "decoders/reduce.h"

#include <cstring>

#include <new>

namespace {

int le16(const uint8_t* p)
{
    return p[0] | p[1] << 8;
}

// Reads the run-length-encoded rows of a PCX file from `at` as the library's
// loader does, keeping the rows the sampled picture keeps (an 8-bit picture's
// indices, or a 24-bit one's planes laid into the library's pixels), then the
// palette as it takes it: the header's 16 colours, then for 8 bits the 256
// after the first byte 12 that follows the pixels, or for 24 bits the 3-3-2
// palette. False when the pixels run past the end of the file: the library then
// reads the missing bytes its own way.
bool readPcxRows(const std::vector<uint8_t>& bytes, size_t at, int planes, int64_t bytesPerLine,
                 SampledPicture& sampled, PictureSize full, RGB* palette)
{
    const bool colour = planes == 3;
    std::vector<uint8_t> row(size_t(full.width) * size_t(planes));
    const int offsets[3] = {_rgb_r_shift_24 / 8, _rgb_g_shift_24 / 8, _rgb_b_shift_24 / 8};
    const int64_t lineBytes = bytesPerLine * planes;
    for (int32_t y = 0; y < full.height; y++) {
        int64_t x = 0, xx = 0;
        int plane = 0;
        while (x < lineBytes) {
            if (at >= bytes.size())
                return false;
            uint8_t value = bytes[at++];
            int count = 1;
            if ((value & 0xC0) == 0xC0) {
                count = value & 0x3F;
                if (at >= bytes.size())
                    return false;
                value = bytes[at++];
            }
            for (; count > 0; count--) {
                if (!colour) {
                    if (x < full.width)
                        row[size_t(x)] = value;
                    x++;
                    continue;
                }
                if (xx < full.width)
                    row[size_t(xx * 3 + offsets[plane])] = value;
                x++;
                if (x == bytesPerLine || x == bytesPerLine * 2) {
                    xx = 0;
                    plane++;
                } else {
                    xx++;
                }
            }
        }
        takeRow(sampled, y, row.data());
    }
    for (int i = 0; i < 16; i++) {
        palette[i].r = bytes[size_t(16 + i * 3)] / 4;
        palette[i].g = bytes[size_t(17 + i * 3)] / 4;
        palette[i].b = bytes[size_t(18 + i * 3)] / 4;
    }
    if (colour) {
        generate_332_palette(palette);
        return true;
    }
    while (at < bytes.size() && bytes[at] != 12)
        at++;
    if (at++ < bytes.size())
        for (int i = 0; i < PAL_SIZE; i++) {
            // A palette cut short reads as the library reads the end of a file: 0.
            const auto component = [&](size_t k) { return k < bytes.size() ? bytes[k] / 4 : 0; };
            palette[i].r = uint8_t(component(at + size_t(i) * 3));
            palette[i].g = uint8_t(component(at + size_t(i) * 3 + 1));
            palette[i].b = uint8_t(component(at + size_t(i) * 3 + 2));
        }
    return true;
}

// A picture beyond twice the canvas read straight into its fitted size, or
// null with whole set when it is to be read whole: it is not one, a row is
// shorter than the width (the library leaves the rest as it finds it) or the
// pixels run past the end of the file.
BITMAP* readPcxReduced(const std::vector<uint8_t>& bytes, int planes, int64_t bytesPerLine, PictureSize full,
                       RGB* palette, bool& whole)
{
    const PictureSize fitted = reducedSize(full.width, full.height);
    whole = fitted.width == 0 || bytesPerLine < full.width;
    SampledPicture sampled;
    if (whole)
        return nullptr;
    if (!startSampledPicture(sampled, planes * 8, full, fitted)) {
        refuseLoad("out of memory");
        return nullptr;
    }
    PALETTE brought;
    std::memcpy(brought, palette, sizeof brought);
    if (readPcxRows(bytes, 128, planes, bytesPerLine, sampled, full, brought)) {
        std::memcpy(palette, brought, sizeof brought);
        return sampled.picture;
    }
    destroy_bitmap(sampled.picture);
    whole = true;
    return nullptr;
}

// The library's PCX loader, once the header promises a picture of sane size and
// a bounded amount of work (the loader decodes bytes-per-line x planes for
// every row, whatever the width); a big picture read reduced where it can be.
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
    if (!checkPictureSize("PCX:", width, height, 0))
        return nullptr;
    if (bytesPerLine * planes * height > maxDecodeBytes) {
        refuseLoad("PCX: bytes per line x planes x height too large");
        return nullptr;
    }
    bool whole = false;
    PALETTE scratch;
    BITMAP* reduced = readPcxReduced(bytes, planes, bytesPerLine, PictureSize{int32_t(width), int32_t(height)},
                                     palette ? palette : scratch, whole);
    if (!whole || reduced)
        return reduced;
    if (!checkPictureSize("PCX:", width, height, planes))
        return nullptr;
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
    // Cameras and other programs name JPEG files all three ways.
    for (const char* extension : {"jpg", "jpeg", "jpe"})
        register_bitmap_file_type(extension, loadJpeg, nullptr);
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
