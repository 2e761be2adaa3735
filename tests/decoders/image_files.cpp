// Test pictures for the decoders: raw pictures, a GIF and a BMP writer, loading helpers.
#include "tests/decoders/image_files.h"

#include "decoders/image_load.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

// The colour index at (x, y) is (7x + 13y + (x*y mod 5) + seed) mod colours, so colours must be
// positive. For example, x = 1, y = 2, seed 4 and 9 colours give 7 + 26 + 2 + 4 = 39, and 39 mod 9
// = 3, so the pixel is table[3].
Picture scatterPicture(int width, int height, int colours, int seed)
{
    const std::vector<Rgb> table = colourTable(colours);
    Picture picture{width, height, {}};
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            picture.pixels.push_back(table[size_t((x * 7 + y * 13 + (x * y) % 5 + seed) % colours)]);
    return picture;
}

// Each channel wraps modulo 256 through the uint8_t cast. Entry 0 is (11, 255, 40) and entry 1 is
// (48, 202, 131).
std::vector<Rgb> colourTable(int n)
{
    std::vector<Rgb> table;
    for (int i = 0; i < n; i++)
        table.push_back(Rgb{uint8_t(i * 37 + 11), uint8_t(255 - i * 53), uint8_t(i * 91 + 40)});
    return table;
}

void writeBytes(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps the bytes exactly as given, with no newline translation.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

void writePpm(const std::string& path, const Picture& picture)
{
    std::ostringstream out;
    // The header is followed by three bytes per pixel, row by row.
    out << "P6\n" << picture.width << " " << picture.height << "\n255\n";
    for (const Rgb& c : picture.pixels)
        out << char(c.r) << char(c.g) << char(c.b);
    writeBytes(path, out.str());
}

void writePgm(const std::string& path, const Picture& picture)
{
    std::ostringstream out;
    out << "P5\n" << picture.width << " " << picture.height << "\n255\n";
    // Only the red byte of each pixel is written, as the single grey sample.
    for (const Rgb& c : picture.pixels)
        out << char(c.r);
    writeBytes(path, out.str());
}

Picture readPnm(const std::string& path)
{
    std::istringstream in(readFile(path));
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    in >> magic >> width >> height >> maximum;
    // This consumes the one whitespace byte after the maximum, so the first sample read is pixel
    // data and not the newline.
    in.get();
    Picture picture{width, height, {}};
    // Only a maximum of 255 is accepted, which keeps every sample at one byte.
    if ((magic != "P5" && magic != "P6") || width <= 0 || height <= 0 || maximum != 255)
        return Picture{0, 0, {}};
    for (int i = 0; i < width * height; i++) {
        Rgb c{};
        c.r = uint8_t(in.get());
        // For P5 the grey byte fills all three channels.
        c.g = magic == "P6" ? uint8_t(in.get()) : c.r;
        c.b = magic == "P6" ? uint8_t(in.get()) : c.r;
        picture.pixels.push_back(c);
    }
    // A file shorter than width x height samples leaves the stream failed, so the result is the
    // empty picture.
    return in ? picture : Picture{0, 0, {}};
}

namespace {

// Packs codes least significant bit first into 255-byte sub-blocks.
class CodeWriter {
public:
    // New bits go above the count_ bits already held, and whole bytes leave from the low end.
    // Since count_ is below 8 on entry and widths reach 12, at most 19 bits are held. For example,
    // put(256, 9) from empty writes 0x00 and keeps one bit.
    void put(int code, int width)
    {
        bits_ |= uint32_t(code) << count_;
        count_ += width;
        while (count_ >= 8) {
            bytes_ += char(bits_ & 0xFF);
            bits_ >>= 8;
            count_ -= 8;
        }
    }
    // The partial last byte is flushed first. The bytes are then cut into sub-blocks of at most
    // 255 bytes, each preceded by its length, and a zero-length block ends them. With no bytes the
    // result is just the terminator.
    std::string finish()
    {
        if (count_ > 0)
            bytes_ += char(bits_ & 0xFF);
        std::string out;
        for (size_t i = 0; i < bytes_.size(); i += 255) {
            const std::string block = bytes_.substr(i, 255);
            out += char(block.size());
            out += block;
        }
        return out + '\0';
    }

private:
    std::string bytes_;
    uint32_t bits_ = 0;
    int count_ = 0;
};

// Writes the low 16 bits, least significant byte first.
void putWord(std::string& out, int value)
{
    out += char(value & 0xFF);
    out += char((value >> 8) & 0xFF);
}

// Finds the smallest bits with 2 << bits at least colours, which is the size field of a GIF table.
// Nine colours give 3, a 16-entry table; one or two colours give 0.
int tableBits(size_t colours)
{
    int bits = 0;
    while ((size_t(2) << bits) < colours)
        bits++;
    return bits;
}

void putTable(std::string& out, const std::vector<Rgb>& table)
{
    // The table is padded with black up to the power of two the size field declares.
    const size_t size = size_t(2) << tableBits(table.size());
    for (size_t i = 0; i < size; i++) {
        const Rgb c = i < table.size() ? table[i] : Rgb{0, 0, 0};
        out += char(c.r);
        out += char(c.g);
        out += char(c.b);
    }
}

}  // namespace

std::string lzwData(const std::vector<uint8_t>& indices, int minimumCodeSize, bool clearWhenFull, bool* filled)
{
    // The clear code is 2^minimumCodeSize, the end code is one above it, and new entries start two
    // above it.
    const int clear = 1 << minimumCodeSize;
    int width = minimumCodeSize + 1;
    int next = clear + 2;
    // Maps a (prefix code, next index) pair to the code for that string.
    std::map<std::pair<int, int>, int> table;
    CodeWriter out;
    if (filled)
        *filled = false;
    out.put(clear, width);
    // Each emitted code widens the codes once the table reaches the next power of two,
    // before its own entry is added: the reader adds that entry one code later.
    auto emit = [&](int code) {
        out.put(code, width);
        // With minimumCodeSize 2, codes start 3 bits wide; the code emitted when next is 8 still
        // takes 3 bits, and every later code takes 4.
        if (next == (1 << width) && width < 12)
            width++;
    };
    // With no indices the data holds only the clear and end codes.
    if (!indices.empty()) {
        int prefix = indices[0];
        for (size_t i = 1; i < indices.size(); i++) {
            const auto entry = std::make_pair(prefix, int(indices[i]));
            const auto found = table.find(entry);
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            emit(prefix);
            // 4096 entries is the 12-bit code limit.
            if (next < 4096) {
                table[entry] = next++;
            } else if (clearWhenFull) {
                // The clear code goes out at the current width, and then the table and width
                // restart.
                out.put(clear, width);
                table.clear();
                next = clear + 2;
                width = minimumCodeSize + 1;
            } else if (filled) {
                *filled = true;
            }
            prefix = indices[i];
        }
        // The last matched string has not been written yet.
        emit(prefix);
    }
    out.put(clear + 1, width);
    return std::string(1, char(minimumCodeSize)) + out.finish();
}

std::string gifFile(int width, int height, const std::vector<Rgb>& globalTable, const std::vector<GifImage>& images,
                    const std::string& extras)
{
    std::string out = "GIF89a";
    putWord(out, width);
    putWord(out, height);
    // Bit 7 marks a global table and the low three bits give its size.
    out += char(globalTable.empty() ? 0 : 0x80 | tableBits(globalTable.size()));
    // Background colour index 0 and no aspect ratio.
    out += '\0';
    out += '\0';
    if (!globalTable.empty())
        putTable(out, globalTable);
    out += extras;
    for (const GifImage& image : images) {
        // A graphic control extension is written only when disposal or transparency is set.
        // Disposal goes in bits 2 to 4, bit 0 flags transparency, and the delay is 0.
        if (image.disposal >= 0 || image.transparent >= 0) {
            out += "\x21\xF9\x04";
            out += char((std::max(image.disposal, 0) << 2) | (image.transparent >= 0 ? 1 : 0));
            putWord(out, 0);
            out += char(std::max(image.transparent, 0));
            out += '\0';
        }
        out += ',';
        putWord(out, image.left);
        putWord(out, image.top);
        putWord(out, image.width);
        putWord(out, image.height);
        // Local flags follow the same layout as the global ones, with no interlacing.
        out += char(image.localTable.empty() ? 0 : 0x80 | tableBits(image.localTable.size()));
        if (!image.localTable.empty())
            putTable(out, image.localTable);
        out += lzwData(image.indices, image.minimumCodeSize, image.clearWhenFull);
    }
    return out + ';';
}

std::string bmpFile(int headerSize, int width, int height, int bitCount, uint32_t compression,
                    const std::vector<Rgb>& table, const std::string& data, int64_t dataOffset)
{
    auto put32 = [](std::string& out, uint32_t value) {
        putWord(out, int(value & 0xFFFF));
        putWord(out, int(value >> 16));
    };
    std::string info;
    put32(info, uint32_t(headerSize));
    // The 12-byte OS/2 header has 16-bit width and height and 3-byte table entries. The other
    // forms use 32-bit fields and 4-byte entries.
    if (headerSize == 12) {
        putWord(info, width);
        putWord(info, height);
        putWord(info, 1);
        putWord(info, bitCount);
    } else {
        put32(info, uint32_t(width));
        put32(info, uint32_t(height));
        putWord(info, 1);
        putWord(info, bitCount);
        put32(info, compression);
        put32(info, uint32_t(data.size()));
        put32(info, 2835);
        put32(info, 2835);
        put32(info, uint32_t(table.size()));
        put32(info, 0);
        // Zero-fills the header up to headerSize, for example up to 108, leaving the later fields
        // zero.
        info.resize(size_t(headerSize), '\0');
    }
    for (const Rgb& c : table) {
        info += char(c.b);
        info += char(c.g);
        info += char(c.r);
        if (headerSize != 12)
            info += '\0';
    }
    // By default the pixels start after the 14-byte file header, the info header and the table.
    const uint32_t offset = dataOffset >= 0 ? uint32_t(dataOffset) : uint32_t(14 + info.size());
    std::string out = "BM";
    put32(out, uint32_t(14 + info.size() + data.size()));
    put32(out, 0);
    put32(out, offset);
    return out + info + data;
}

BITMAP* loadAsIs(const std::string& path, RGB* palette)
{
    // With no colour conversion the bitmap keeps the file's own depth. The setting stays in effect
    // for later loads.
    set_color_conversion(COLORCONV_NONE);
    PALETTE scratch;
    return loadImageFile(path.c_str(), palette ? palette : scratch);
}

std::string refusal(const std::string& path)
{
    // The reason is read right after this load and before the bitmap is destroyed.
    BITMAP* bmp = loadAsIs(path);
    const std::string reason = loadFailure();
    if (!bmp)
        return reason.empty() ? "(refused without a reason)" : reason;
    destroy_bitmap(bmp);
    return reason.empty() ? "" : "(loaded, yet with the reason " + reason + ")";
}

Rgb colourAt(BITMAP* bmp, int x, int y)
{
    const int depth = bitmap_color_depth(bmp);
    // getpixel returns a colour packed for the bitmap's depth, and the depth-specific getters
    // unpack it.
    const int c = getpixel(bmp, x, y);
    return Rgb{uint8_t(getr_depth(depth, c)), uint8_t(getg_depth(depth, c)), uint8_t(getb_depth(depth, c))};
}
