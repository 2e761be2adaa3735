// The BMP loader: header checks, the newer headers rewritten, run-length pixels decoded.
#include "decoders/bmp.h"

#include "decoders/image_file.h"
#include "decoders/image_load.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

namespace {

constexpr int fileHeaderSize = 14;
constexpr int coreHeaderSize = 12;   // OS/2
constexpr int infoHeaderSize = 40;   // the classic Windows header
constexpr int v4HeaderSize = 108;
constexpr int v5HeaderSize = 124;
constexpr int maskBytes = 12;        // red, green and blue masks after a classic bit-field header

enum Compression : uint32_t { plainRgb = 0, rle8 = 1, rle4 = 2, bitFields = 3 };

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// What the headers say.
struct BmpHeader {
    uint32_t dataOffset;
    uint32_t infoSize;
    int64_t width, height;
    int bitCount;
    uint32_t compression;
    uint32_t xResolution, yResolution;
    uint32_t masks[3];  // red, green, blue, for bit fields
};

enum class Route { refuse, library, rewrite };

// Checks the file and info headers and decides where the file goes; a refusal
// gives its reason.
Route readHeader(const std::vector<uint8_t>& file, BmpHeader& header)
{
    if (file.size() < fileHeaderSize + 4) {
        refuseLoad("BMP: file shorter than %d bytes", fileHeaderSize + 4);
        return Route::refuse;
    }
    if (file[0] != 'B' || file[1] != 'M') {
        refuseLoad("BMP: not a BMP file");
        return Route::refuse;
    }
    header.dataOffset = le32(&file[10]);
    header.infoSize = le32(&file[14]);
    const uint32_t size = header.infoSize;
    if (size != coreHeaderSize && size != infoHeaderSize && size != v4HeaderSize && size != v5HeaderSize) {
        refuseLoad("BMP: info header of %u bytes not supported", unsigned(size));
        return Route::refuse;
    }
    if (file.size() < fileHeaderSize + size) {
        refuseLoad("BMP: file ends inside the info header");
        return Route::refuse;
    }
    // The library reads everything between the headers and the pixels as colours,
    // one at a time: the pixels must start inside the file.
    if (header.dataOffset > file.size()) {
        refuseLoad("BMP: pixels start beyond the end of the file");
        return Route::refuse;
    }
    const uint8_t* info = &file[fileHeaderSize];

    if (size == coreHeaderSize) {
        header.width = le16(info + 4);
        header.height = le16(info + 6);
        return checkPictureSize("BMP:", header.width, header.height) ? Route::library : Route::refuse;
    }
    header.width = int32_t(le32(info + 4));
    header.height = int32_t(le32(info + 8));
    header.bitCount = le16(info + 14);
    header.compression = le32(info + 16);
    header.xResolution = le32(info + 24);
    header.yResolution = le32(info + 28);
    // Top-down files (negative height) are refused, as the library refuses them.
    if (header.height < 0) {
        refuseLoad("BMP: top-down rows not supported");
        return Route::refuse;
    }
    if (!checkPictureSize("BMP:", header.width, header.height))
        return Route::refuse;
    // The library takes no other compression either.
    if (header.compression != plainRgb && header.compression != rle8 && header.compression != rle4 &&
        header.compression != bitFields) {
        refuseLoad("BMP: compression %u not supported", unsigned(header.compression));
        return Route::refuse;
    }
    const bool encoded = header.compression == rle8 || header.compression == rle4;
    if (size == infoHeaderSize && !encoded)
        return Route::library;

    for (int i = 0; i < 3; i++)
        header.masks[i] = size > infoHeaderSize ? le32(info + 40 + 4 * i) : 0;
    const int bits = header.bitCount;
    if (header.compression == plainRgb && bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 &&
        bits != 32) {
        refuseLoad("BMP: %d bits per pixel not supported", bits);
        return Route::refuse;
    }
    // What the compression needs, when the depth does not fit it.
    const char* needs = nullptr;
    if (header.compression == rle8 && bits != 8)
        needs = "RLE8 needs 8";
    else if (header.compression == rle4 && bits != 4)
        needs = "RLE4 needs 4";
    else if (header.compression == bitFields && bits != 16 && bits != 32)
        needs = "bit fields need 16 or 32";
    if (needs) {
        refuseLoad("BMP: %s bits per pixel, not %d", needs, bits);
        return Route::refuse;
    }
    if (header.dataOffset < fileHeaderSize + size) {
        refuseLoad("BMP: pixels start inside the headers");
        return Route::refuse;
    }
    return Route::rewrite;
}

// Decodes a run-length-encoded stream into bottom-up 8-bit rows of rowSize
// bytes. Pixels that fall outside the picture are dropped; the stream ends at
// its end-of-bitmap code, the end of the data, or once nothing more can land.
void decodeRunLength(const uint8_t* data, size_t size, const BmpHeader& header, uint8_t* rows, int64_t rowSize)
{
    const bool fourBit = header.compression == rle4;
    const int64_t width = header.width, height = header.height;
    int64_t x = 0, y = 0;
    size_t at = 0;
    auto put = [&](int value) {
        if (x < width)
            rows[y * rowSize + x] = uint8_t(value);
        x++;
    };
    while (y < height && at + 2 <= size) {
        const int count = data[at];
        const int value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; i++)
                put(fourBit ? ((i & 1) ? value & 15 : value >> 4) : value);
        } else if (value == 0) {  // end of line
            x = 0;
            y++;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // move right and up
            if (at + 2 > size)
                return;
            x += data[at];
            y += data[at + 1];
            at += 2;
        } else {  // value literal pixels, padded to a 16-bit boundary
            const size_t bytes = size_t(fourBit ? (value + 1) / 2 : value);
            const size_t present = std::min(bytes, size - at);
            for (int i = 0; i < value && size_t(fourBit ? i / 2 : i) < present; i++) {
                const uint8_t byte = data[at + size_t(fourBit ? i / 2 : i)];
                put(fourBit ? ((i & 1) ? byte & 15 : byte >> 4) : byte);
            }
            at += bytes + (bytes & 1);
        }
    }
}

// Writes the classic file and info headers and the colour table or masks.
void putClassicHeaders(std::vector<uint8_t>& out, const BmpHeader& header, int bitCount, uint32_t compression,
                       const uint8_t* colours, int colourCount, uint32_t dataSize)
{
    const uint32_t tableSize = compression == bitFields ? maskBytes : uint32_t(colourCount) * 4;
    const uint32_t offset = fileHeaderSize + infoHeaderSize + tableSize;
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + dataSize);
    put32(out, 0);
    put32(out, offset);

    put32(out, infoHeaderSize);
    put32(out, uint32_t(header.width));
    put32(out, uint32_t(header.height));
    put16(out, 1);
    put16(out, uint32_t(bitCount));
    put32(out, compression);
    put32(out, dataSize);
    put32(out, header.xResolution);
    put32(out, header.yResolution);
    put32(out, compression == bitFields ? 0 : uint32_t(colourCount));
    put32(out, 0);
    if (compression == bitFields)
        for (uint32_t mask : header.masks)
            put32(out, mask);
    else
        out.insert(out.end(), colours, colours + colourCount * 4);
}

// The classic form of a file the header check sent here.
void rewriteClassic(const std::vector<uint8_t>& file, const BmpHeader& header, std::vector<uint8_t>& out)
{
    // The library takes as many colours as fit between the headers and the pixels.
    const size_t tableStart = fileHeaderSize + header.infoSize;
    const int64_t gap = int64_t(header.dataOffset) - int64_t(tableStart);
    const int colourCount = header.compression == bitFields ? 0 : int(std::min<int64_t>(gap / 4, 256));
    const uint8_t* colours = file.data() + tableStart;
    const uint8_t* data = file.data() + header.dataOffset;
    const size_t present = file.size() - header.dataOffset;

    if (header.compression == rle8 || header.compression == rle4) {
        const int64_t rowSize = (header.width + 3) & ~int64_t(3);
        const int64_t dataSize = rowSize * header.height;
        putClassicHeaders(out, header, 8, plainRgb, colours, colourCount, uint32_t(dataSize));
        const size_t start = out.size();
        out.resize(start + size_t(dataSize), 0);
        decodeRunLength(data, present, header, out.data() + start, rowSize);
        return;
    }
    const int64_t rowSize = (header.width * header.bitCount + 31) / 32 * 4;
    const int64_t dataSize = rowSize * header.height;
    putClassicHeaders(out, header, header.bitCount, header.compression, colours, colourCount, uint32_t(dataSize));
    // A short file stays short: the library reads the missing pixels as it does from a short classic file.
    out.insert(out.end(), data, data + std::min<int64_t>(dataSize, int64_t(present)));
}

}  // namespace

BITMAP* loadBmp(const char* path, RGB* palette)
{
    startLoad();
    try {
        std::vector<uint8_t> file;
        if (!readImageFile(path, file))
            return nullptr;
        BmpHeader header{};
        BITMAP* picture = nullptr;
        switch (readHeader(file, header)) {
        case Route::library:
            picture = loadFromMemory(file, palette, load_bmp_pf);
            break;
        case Route::rewrite: {
            std::vector<uint8_t> classic;
            rewriteClassic(file, header, classic);
            picture = loadFromMemory(classic, palette, load_bmp_pf);
            break;
        }
        case Route::refuse:
            return nullptr;
        }
        // The headers passed every check here; the library still judges the bit-field masks.
        if (!picture)
            refuseLoad(header.compression == bitFields ? "BMP: bit-field masks not supported"
                                                       : "BMP: decoder refused the file");
        return picture;
    } catch (const std::bad_alloc&) {
        refuseLoad("out of memory");
    }
    return nullptr;
}
