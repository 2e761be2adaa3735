// The BMP loader: header checks, the newer headers rewritten, run-length pixels decoded.
#include "decoders/bmp.h"

#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/reduce.h"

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

// The bytes a pixel takes in the library's bitmap: 8 bits at the least.
int64_t wholeBytesPerPixel(int bitCount)
{
    return bitCount > 8 ? (bitCount + 7) / 8 : 1;
}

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
        header.bitCount = le16(info + 10);
        return checkPictureSize("BMP:", header.width, header.height, 0) ? Route::library : Route::refuse;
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
    if (!checkPictureSize("BMP:", header.width, header.height, 0))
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

// Decodes a run-length-encoded stream into bottom-up 8-bit rows: rowAt(y)
// gives stored row y (0 the bottom one), or null for a row nobody keeps.
// Pixels that fall outside the picture are dropped; the stream ends at its
// end-of-bitmap code, the end of the data, or once nothing more can land.
template <typename RowAt>
void decodeRunLength(const uint8_t* data, size_t size, const BmpHeader& header, RowAt rowAt)
{
    const bool fourBit = header.compression == rle4;
    const int64_t width = header.width, height = header.height;
    int64_t x = 0, y = 0;
    uint8_t* row = rowAt(y);
    size_t at = 0;
    auto put = [&](int value) {
        if (x < width && row)
            row[x] = uint8_t(value);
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
            row = y < height ? rowAt(y) : nullptr;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // move right and up
            if (at + 2 > size)
                return;
            x += data[at];
            y += data[at + 1];
            row = y < height ? rowAt(y) : nullptr;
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
        uint8_t* rows = out.data() + start;
        decodeRunLength(data, present, header, [&](int64_t y) { return rows + y * rowSize; });
        return;
    }
    const int64_t rowSize = (header.width * header.bitCount + 31) / 32 * 4;
    const int64_t dataSize = rowSize * header.height;
    putClassicHeaders(out, header, header.bitCount, header.compression, colours, colourCount, uint32_t(dataSize));
    // A short file stays short: the library reads the missing pixels as it does from a short classic file.
    out.insert(out.end(), data, data + std::min<int64_t>(dataSize, int64_t(present)));
}

// The bytes of one stored row of plain pixels, padded to 32 bits.
int64_t storedRowBytes(const BmpHeader& header)
{
    return (header.width * header.bitCount + 31) / 32 * 4;
}

// Whether a picture beyond twice the canvas can be read row by row into its
// fitted size: run-length-encoded pixels, which this loader decodes itself, or
// plain pixels of 1, 4, 8, 24 or 32 bits, all in the file and starting where
// the colours end (any other file goes to the library, which reads it its own way).
bool streamable(const std::vector<uint8_t>& file, const BmpHeader& header)
{
    const int bits = header.bitCount;
    // The library reads the pixels straight after the colours: only where
    // whole colours end at the pixels' offset is that the offset.
    const int64_t gap = int64_t(header.dataOffset) - (fileHeaderSize + header.infoSize);
    const int entryBytes = header.infoSize == coreHeaderSize ? 3 : 4;
    if (header.compression == rle8 || header.compression == rle4)
        return true;
    return header.compression == plainRgb && (bits == 1 || bits == 4 || bits == 8 || bits == 24 || bits == 32) &&
           gap >= 0 && gap % entryBytes == 0 && gap / entryBytes <= PAL_SIZE &&
           int64_t(header.dataOffset) + storedRowBytes(header) * header.height <= int64_t(file.size());
}

// The colours the library takes, as it takes them: from after the info header
// as many as fit before the pixels (4 bytes each, 3 for the OS/2 header).
void readColours(const std::vector<uint8_t>& file, const BmpHeader& header, RGB* palette)
{
    const int64_t start = fileHeaderSize + header.infoSize;
    const int entryBytes = header.infoSize == coreHeaderSize ? 3 : 4;
    const int64_t count = (int64_t(header.dataOffset) - start) / entryBytes;
    for (int64_t i = 0; i < count; i++) {
        const uint8_t* entry = &file[size_t(start + i * entryBytes)];
        palette[i].b = entry[0] / 4;
        palette[i].g = entry[1] / 4;
        palette[i].r = entry[2] / 4;
    }
}

// One stored row as the library lays it: indices for 1, 4 and 8 bits, the
// library's 24- and 32-bit pixels otherwise.
void unpackRow(const uint8_t* in, const BmpHeader& header, uint8_t* out)
{
    const int64_t width = header.width;
    switch (header.bitCount) {
    case 1:
        for (int64_t x = 0; x < width; x++)
            out[x] = (in[x / 8] >> (7 - x % 8)) & 1;
        break;
    case 4:
        for (int64_t x = 0; x < width; x++)
            out[x] = (x % 2 == 0) ? in[x / 2] >> 4 : in[x / 2] & 15;
        break;
    case 8:
        std::copy(in, in + width, out);
        break;
    case 24:
        for (int64_t x = 0; x < width; x++) {
            const int c = makecol24(in[x * 3 + 2], in[x * 3 + 1], in[x * 3]);
            out[x * 3] = uint8_t(c);
            out[x * 3 + 1] = uint8_t(c >> 8);
            out[x * 3 + 2] = uint8_t(c >> 16);
        }
        break;
    default:
        for (int64_t x = 0; x < width; x++) {
            const uint32_t c = uint32_t(makecol32(in[x * 4 + 2], in[x * 4 + 1], in[x * 4]));
            std::copy(reinterpret_cast<const uint8_t*>(&c), reinterpret_cast<const uint8_t*>(&c) + 4, out + x * 4);
        }
    }
}

// The picture read straight into its fitted size, the palette as the library
// writes it; null, with the reason, when the sampled picture cannot be made.
BITMAP* readReduced(const std::vector<uint8_t>& file, const BmpHeader& header, PictureSize fitted, RGB* palette)
{
    const bool encoded = header.compression == rle8 || header.compression == rle4;
    const int depth = header.bitCount <= 8 || encoded ? 8 : header.bitCount;
    SampledPicture sampled;
    if (!startSampledPicture(sampled, depth, PictureSize{int32_t(header.width), int32_t(header.height)}, fitted)) {
        refuseLoad("out of memory");
        return nullptr;
    }
    const int64_t height = header.height;
    if (header.compression == rle8 || header.compression == rle4) {
        // The rows kept, whole, in the order they are kept; all start as index 0.
        std::vector<uint8_t> kept(sampled.rows.size() * size_t(header.width));
        std::vector<int64_t> slots(size_t(height), -1);
        for (size_t i = 0; i < sampled.rows.size(); i++)
            slots[size_t(sampled.rows[i])] = int64_t(i);
        uint8_t* rows = kept.data();
        decodeRunLength(file.data() + header.dataOffset, file.size() - header.dataOffset, header,
                        [&](int64_t stored) -> uint8_t* {
                            const int64_t slot = slots[size_t(height - 1 - stored)];
                            return slot < 0 ? nullptr : rows + slot * header.width;
                        });
        for (size_t i = 0; i < sampled.rows.size(); i++)
            takeRow(sampled, sampled.rows[i], rows + int64_t(i) * header.width);
        // The colours as the classic form passes them on.
        BmpHeader classic = header;
        classic.dataOffset = uint32_t(std::min<int64_t>(header.dataOffset, fileHeaderSize + header.infoSize + 4 * PAL_SIZE));
        readColours(file, classic, palette);
        return sampled.picture;
    }
    std::vector<uint8_t> row(size_t(header.width) * size_t(depth / 8));
    const int64_t rowBytes = storedRowBytes(header);
    // Bottom-up: the first stored row is the picture's last.
    for (int64_t y = 0; y < height; y++)
        if (keepsRow(sampled, int32_t(y))) {
            unpackRow(&file[size_t(header.dataOffset + (height - 1 - y) * rowBytes)], header, row.data());
            takeRow(sampled, int32_t(y), row.data());
        }
    if (depth == 8)
        readColours(file, header, palette);
    else
        generate_332_palette(palette);
    return sampled.picture;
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
        const Route route = readHeader(file, header);
        if (route == Route::refuse)
            return nullptr;
        const PictureSize fitted = reducedSize(header.width, header.height);
        if (fitted.width > 0 && streamable(file, header)) {
            PALETTE scratch;
            return readReduced(file, header, fitted, palette ? palette : scratch);
        }
        // Held whole: the library's bitmap, and the classic copy of a rewritten file beside it.
        const int64_t whole = wholeBytesPerPixel(header.bitCount) * (route == Route::rewrite ? 2 : 1);
        if (!checkPictureSize("BMP:", header.width, header.height, whole))
            return nullptr;
        switch (route) {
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
