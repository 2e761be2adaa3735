#include "decoders/bmp.h"

#include "decoders/loaders.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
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

// What the headers say, and where the file goes from here.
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

// Reads and checks the file and info headers, leaving the file just after them.
// fileSize is the length of the whole file.
Route readHeader(PACKFILE* file, uint64_t fileSize, BmpHeader& header)
{
    uint8_t bytes[fileHeaderSize + v5HeaderSize];
    if (pack_fread(bytes, fileHeaderSize + 4, file) != fileHeaderSize + 4)
        return Route::refuse;
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return Route::refuse;
    header.dataOffset = le32(bytes + 10);
    header.infoSize = le32(bytes + 14);
    // The library reads everything between the headers and the pixels as colours,
    // one at a time: the pixels must start inside the file.
    if (header.dataOffset > fileSize)
        return Route::refuse;
    const uint32_t size = header.infoSize;
    if (size != coreHeaderSize && size != infoHeaderSize && size != v4HeaderSize && size != v5HeaderSize)
        return Route::refuse;
    if (pack_fread(bytes + fileHeaderSize + 4, long(size) - 4, file) != long(size) - 4)
        return Route::refuse;
    const uint8_t* info = bytes + fileHeaderSize;

    if (size == coreHeaderSize) {
        header.width = le16(info + 4);
        header.height = le16(info + 6);
        return pictureSizeAllowed(header.width, header.height) ? Route::library : Route::refuse;
    }
    header.width = int32_t(le32(info + 4));
    header.height = int32_t(le32(info + 8));
    header.bitCount = le16(info + 14);
    header.compression = le32(info + 16);
    header.xResolution = le32(info + 24);
    header.yResolution = le32(info + 28);
    // Top-down files (negative height) are refused, as the library refuses them.
    if (!pictureSizeAllowed(header.width, header.height))
        return Route::refuse;
    const bool encoded = header.compression == rle8 || header.compression == rle4;
    if (size == infoHeaderSize && !encoded)
        return Route::library;

    for (int i = 0; i < 3; i++)
        header.masks[i] = size > infoHeaderSize ? le32(info + 40 + 4 * i) : 0;
    const int bits = header.bitCount;
    const bool valid = (header.compression == plainRgb &&
                        (bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32)) ||
                       (header.compression == rle8 && bits == 8) || (header.compression == rle4 && bits == 4) ||
                       (header.compression == bitFields && size > infoHeaderSize && (bits == 16 || bits == 32));
    if (!valid || header.dataOffset < fileHeaderSize + size)
        return Route::refuse;
    return Route::rewrite;
}

// Decodes a run-length-encoded stream into bottom-up 8-bit rows of rowSize
// bytes. Pixels that fall outside the picture are dropped; the stream ends at
// its end-of-bitmap code, the end of the file, or once nothing more can land.
void decodeRunLength(PACKFILE* file, const BmpHeader& header, uint8_t* rows, int64_t rowSize)
{
    const bool fourBit = header.compression == rle4;
    const int64_t width = header.width, height = header.height;
    int64_t x = 0, y = 0;
    auto put = [&](int value) {
        if (x < width && y < height)
            rows[y * rowSize + x] = uint8_t(value);
        x++;
    };
    while (y < height) {
        const int count = pack_getc(file);
        const int value = pack_getc(file);
        if (count == EOF || value == EOF)
            return;
        if (count > 0) {
            for (int i = 0; i < count; i++)
                put(fourBit ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            y++;
        } else if (value == 1) {  // end of bitmap
            return;
        } else if (value == 2) {  // move right and up
            const int dx = pack_getc(file);
            const int dy = pack_getc(file);
            if (dx == EOF || dy == EOF)
                return;
            x += dx;
            y += dy;
        } else {  // value literal pixels, padded to a 16-bit boundary
            const int bytes = fourBit ? (value + 1) / 2 : value;
            uint8_t literal[256];
            const long got = pack_fread(literal, bytes + (bytes & 1), file);
            for (int i = 0; i < value && (fourBit ? i / 2 : i) < got; i++)
                put(fourBit ? ((i & 1) ? literal[i / 2] & 15 : literal[i / 2] >> 4) : literal[i]);
            if (got < bytes + (bytes & 1))
                return;
        }
    }
}

// A read-only packfile over a byte buffer.
struct MemoryFile {
    const uint8_t* data;
    long size;
    long position;
};

int memoryClose(void*)
{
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

const PACKFILE_VTABLE memoryVtable = {memoryClose, memoryGetc,  memoryUngetc, memoryRead, memoryPutc,
                                      memoryWrite, memorySeek,  memoryEof,    memoryError};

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

// The classic form of the file, from just after its headers.
bool rewriteClassic(PACKFILE* file, const BmpHeader& header, std::vector<uint8_t>& out)
{
    // The library takes as many colours as fit between the headers and the pixels.
    const int64_t gap = int64_t(header.dataOffset) - fileHeaderSize - header.infoSize;
    const int colourCount = header.compression == bitFields ? 0 : int(std::min<int64_t>(gap / 4, 256));
    uint8_t colours[256 * 4];
    if (pack_fread(colours, colourCount * 4, file) != colourCount * 4)
        return false;
    pack_fseek(file, int(std::min<int64_t>(gap - colourCount * 4, INT32_MAX)));

    if (header.compression == rle8 || header.compression == rle4) {
        const int64_t rowSize = (header.width + 3) & ~int64_t(3);
        const int64_t dataSize = rowSize * header.height;
        putClassicHeaders(out, header, 8, plainRgb, colours, colourCount, uint32_t(dataSize));
        const size_t start = out.size();
        out.resize(start + size_t(dataSize), 0);
        decodeRunLength(file, header, out.data() + start, rowSize);
        return true;
    }
    const int64_t rowSize = (header.width * header.bitCount + 31) / 32 * 4;
    const int64_t dataSize = rowSize * header.height;
    putClassicHeaders(out, header, header.bitCount, header.compression, colours, colourCount, uint32_t(dataSize));
    const size_t start = out.size();
    out.resize(start + size_t(dataSize));
    // A short file stays short: the library reads the missing pixels as it does from a short classic file.
    const long got = pack_fread(out.data() + start, long(dataSize), file);
    out.resize(start + size_t(std::max(0L, got)));
    return true;
}

BITMAP* loadRewritten(PACKFILE* file, const BmpHeader& header, RGB* palette)
{
    try {
        std::vector<uint8_t> classic;
        if (!rewriteClassic(file, header, classic))
            return nullptr;
        MemoryFile memory{classic.data(), long(classic.size()), 0};
        PACKFILE* rewritten = pack_fopen_vtable(&memoryVtable, &memory);
        if (!rewritten)
            return nullptr;
        BITMAP* picture = load_bmp_pf(rewritten, palette);
        pack_fclose(rewritten);
        return picture;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace

BITMAP* loadBmp(const char* path, RGB* palette)
{
    PACKFILE* file = pack_fopen(path, "r");
    if (!file)
        return nullptr;
    BmpHeader header{};
    const Route route = readHeader(file, file_size_ex(path), header);
    BITMAP* picture = route == Route::rewrite ? loadRewritten(file, header, palette) : nullptr;
    pack_fclose(file);
    if (route == Route::library) {
        file = pack_fopen(path, "r");
        picture = file ? load_bmp_pf(file, palette) : nullptr;
        if (file)
            pack_fclose(file);
    }
    return picture;
}
