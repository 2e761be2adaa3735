/*
 * Tests the BMP loader through the registered image loaders. The cases are files that
 * ImageMagick's convert writes at every header size and depth, hand-built run-length streams
 * checked against expected palette indices, and headers that must be refused with an exact reason.
 * Before each test, the fixture writes the shared picture as a PPM into a fresh temporary folder.
 * expectPicture loads a file and compares it pixel by pixel. Hand-built files come from bmpFile,
 * whose arguments are the info header size, width, height, bits per pixel, compression, colour
 * table and pixel bytes, with an optional pixel offset last.
 */
#include "decoders/bmp.h"
#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/loaders.h"
#include "tests/decoders/image_files.h"

namespace {

// 40 colours: ImageMagick writes 8 bits per pixel only above 16. ("+dither
// -colors 256" keeps them exact and spares ImageMagick a second of quantizing.)
const Picture picture = scatterPicture(13, 7, 40, 2);

class BmpTest : public testing::Test {
protected:
    void SetUp() override
    {
        registerImageLoaders();
        writePpm(dir.file("picture.ppm"), picture);
    }

    // Reads `size` bytes at `at` as an unsigned little-endian number, walking from the last byte
    // down and shifting each in. For example, bytes 28 00 00 00 at offset 14 give 40.
    static uint32_t le(const std::string& bytes, size_t at, int size)
    {
        uint32_t value = 0;
        for (int i = size - 1; i >= 0; i--)
            value = value << 8 | uint8_t(bytes[at + size_t(i)]);
        return value;
    }

    // Loads path and checks every pixel against the picture: exactly at 24 and
    // 32 bits, through the 6-bit palette at 8 bits.
    void expectPicture(const std::string& path, int depth)
    {
        PALETTE palette;
        // Loads the file as it is stored, so the bitmap keeps the file's own depth and the palette
        // holds the file's colour table.
        BITMAP* bmp = loadAsIs(path, palette);
        ASSERT_NE(bmp, nullptr) << path;
        EXPECT_EQ(bitmap_color_depth(bmp), depth);
        ASSERT_EQ(bmp->w, picture.width);
        ASSERT_EQ(bmp->h, picture.height);
        int wrong = 0;
        for (int y = 0; y < picture.height; y++)
            for (int x = 0; x < picture.width; x++) {
                Rgb want = picture.at(x, y);
                Rgb got = colourAt(bmp, x, y);
                // At 8 bits the pixel is a palette index, so the colour is read from the palette
                // entry. The wanted channels are cut to the palette's 6 bits, so 200 is compared
                // as 50.
                if (depth == 8) {
                    const RGB& entry = palette[getpixel(bmp, x, y)];
                    got = Rgb{entry.r, entry.g, entry.b};
                    want = Rgb{uint8_t(want.r >> 2), uint8_t(want.g >> 2), uint8_t(want.b >> 2)};
                }
                // Every mismatch is counted, but only the first three are reported, so a wholly
                // wrong picture does not flood the output.
                if (!(got == want) && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
            }
        destroy_bitmap(bmp);
    }

    TempDir dir;
};

// What painting programs write today (108- and 124-byte headers, which the
// library refuses by itself) loads as the classic 40-byte file does.
TEST_F(BmpTest, EveryHeaderAtEveryDepth)
{
    // The three info header sizes, each with the convert format prefix that makes it. The 108-byte
    // case also passes an intent option.
    const struct {
        int header;
        const char* format;
    } headers[] = {{40, "BMP3:"}, {108, "-intent Undefined BMP:"}, {124, "BMP:"}};
    // Each depth with the convert options that produce it. The two 8-bit rows differ only in
    // asking for no compression or run-length compression.
    const struct {
        int bits;
        const char* options;
        uint32_t compression;  // for 108 and 124 bytes; 40 writes 0
    } depths[] = {{8, "+dither -colors 256 -type Palette -compress none", 0},
                  {8, "+dither -colors 256 -type Palette -compress RLE", 1},
                  {24, "-type TrueColor", 0},
                  {32, "-alpha set -define bmp3:alpha=true", 3}};
    for (const auto& header : headers)
        for (const auto& depth : depths) {
            // The name encodes header, bits and compression, for example "124-32-3.bmp", and also
            // serves as the trace label.
            const std::string name = std::to_string(header.header) + "-" + std::to_string(depth.bits) + "-" +
                                     std::to_string(depth.compression) + ".bmp";
            SCOPED_TRACE(name);
            const std::string path = dir.file(name);
            // Converts the PPM with the depth's options into the header's format. The quotes
            // around both paths keep the command working when the temporary folder's path has
            // spaces.
            ENCODE("convert '" + dir.file("picture.ppm") + "' " + depth.options + " " + header.format + "'" + path +
                   "'");
            const std::string bytes = readFile(path);
            // These offsets hold the info header size (14), bits per pixel (28, two bytes) and
            // compression (30). The loader is only judged after the file is shown to have the
            // intended layout.
            ASSERT_EQ(le(bytes, 14, 4), uint32_t(header.header));
            ASSERT_EQ(le(bytes, 28, 2), uint32_t(depth.bits));
            const uint32_t compression = le(bytes, 30, 4);
            // The 40-byte format may store 0 even when run-length compression was asked for, so a
            // 40-byte file passes with either value.
            EXPECT_TRUE(compression == depth.compression || (header.header == 40 && compression == 0));
            expectPicture(path, depth.bits);
        }
}

// Run-length streams are decoded here: the codes, and what lies outside the picture.
TEST_F(BmpTest, RunLengthStreams)
{
    // A 16-entry colour table; a stream's expected values are palette indices, not colours.
    std::vector<Rgb> table = colourTable(16);
    const struct {
        const char* name;
        int width, height, bits;
        std::string data;
        std::vector<int> rows;  // expected indices, top row first
    } cases[] = {
        {"runs, end of line, absolute with padding", 4, 2, 8,
         std::string("\x04\x07\x00\x00\x02\x09\x00\x03\x01\x02\x03\x00\x00\x01", 14), {9, 9, 1, 2, 7, 7, 7, 7}},
        {"delta", 4, 3, 8, std::string("\x01\x05\x00\x02\x02\x01\x01\x06\x00\x01", 10), {0, 0, 0, 0, 0, 0, 0, 6, 5, 0, 0, 0}},
        {"four bits", 5, 1, 4, std::string("\x05\x12\x00\x01", 4), {1, 2, 1, 2, 1}},
        {"four-bit absolute", 5, 1, 4, std::string("\x00\x03\x34\x50\x00\x01", 6), {3, 4, 5, 0, 0}},
        {"moving above the top", 4, 4, 8, std::string("\x00\x02\x00\xC8\x04\x07\x00\x00\x00\x01", 10),
         std::vector<int>(16, 0)},
        {"runs beyond the width", 4, 2, 8, std::string(40 * 2, '\xFF') + std::string("\x00\x01", 2),
         {0, 0, 0, 0, 255, 255, 255, 255}},
        {"ending early", 4, 2, 8, std::string("\x02\x07", 2), {0, 0, 0, 0, 7, 7, 0, 0}},
    };
    // Pads the table to 256 entries with one filler colour, so 8-bit files get a full table while
    // 4-bit files take only the first 16.
    table.resize(256, Rgb{1, 2, 3});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every stream is written once behind a classic 40-byte header and once behind a 124-byte
        // one, and both must give the same indices.
        for (int header : {40, 124}) {
            const std::string path = dir.file("rle.bmp");
            const std::vector<Rgb> colours(table.begin(), table.begin() + (c.bits == 4 ? 16 : 256));
            // Compression 2 marks RLE4 and 1 marks RLE8, matching the stream's bits per pixel.
            writeBytes(path, bmpFile(header, c.width, c.height, c.bits, c.bits == 4 ? 2 : 1, colours, c.data));
            BITMAP* bmp = loadAsIs(path);
            ASSERT_NE(bmp, nullptr) << header;
            // Both 4-bit and 8-bit sources load as 8-bit bitmaps, so getpixel returns the index
            // directly.
            EXPECT_EQ(bitmap_color_depth(bmp), 8);
            for (int y = 0; y < c.height; y++)
                for (int x = 0; x < c.width; x++)
                    EXPECT_EQ(getpixel(bmp, x, y), c.rows[size_t(y * c.width + x)]) << x << "," << y;
            destroy_bitmap(bmp);
        }
    }
}

// Each header check refuses with its own reason.
TEST_F(BmpTest, HostileHeadersFail)
{
    // A full 256-entry table for the 8-bit cases, and 64 bytes of index 1 as pixel data for every
    // case.
    const std::vector<Rgb> grey = colourTable(256);
    const std::string pixels(64, '\x01');
    // Masks the library does not take, where a classic header keeps its colour table.
    const std::vector<Rgb> oddMasks = {{0, 0, 0x0F}, {0, 0, 0xF0}, {0, 0x0F, 0}};
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"top-down", bmpFile(124, 4, -4, 8, 0, grey, pixels), "BMP: top-down rows not supported"},
        {"negative width", bmpFile(40, -4, 4, 8, 0, grey, pixels), "BMP: width or height below 1"},
        {"zero height", bmpFile(108, 4, 0, 24, 0, {}, pixels), "BMP: width or height below 1"},
        {"huge", bmpFile(40, 40000, 40000, 24, 0, {}, pixels), "BMP: width x height too large"},
        {"huge product", bmpFile(124, 65536, 65536, 32, 0, {}, pixels), "BMP: width x height too large"},
        {"huge OS/2", bmpFile(12, 65535, 65535, 24, 0, {}, pixels), "BMP: width x height too large"},
        {"pixels beyond the end", bmpFile(40, 4, 4, 8, 0, grey, pixels, 0x40000076),
         "BMP: pixels start beyond the end of the file"},
        {"pixels beyond the end, OS/2", bmpFile(12, 4, 4, 8, 0, grey, pixels, 0x7FFFFFFF),
         "BMP: pixels start beyond the end of the file"},
        {"pixels inside the headers", bmpFile(124, 4, 4, 24, 0, {}, pixels, 100), "BMP: pixels start inside the headers"},
        {"bit fields at 8 bits", bmpFile(108, 4, 4, 8, 3, grey, pixels),
         "BMP: bit fields need 16 or 32 bits per pixel, not 8"},
        {"bit-field masks", bmpFile(40, 4, 4, 16, 3, oddMasks, pixels), "BMP: bit-field masks not supported"},
        {"embedded JPEG", bmpFile(124, 4, 4, 24, 4, {}, pixels), "BMP: compression 4 not supported"},
        {"embedded PNG, classic header", bmpFile(40, 4, 4, 24, 5, {}, pixels), "BMP: compression 5 not supported"},
        {"two bits", bmpFile(124, 4, 4, 2, 0, {}, pixels), "BMP: 2 bits per pixel not supported"},
        {"run length at 24 bits", bmpFile(124, 4, 4, 24, 1, {}, pixels), "BMP: RLE8 needs 8 bits per pixel, not 24"},
        {"four-bit run length at 8 bits", bmpFile(40, 4, 4, 8, 2, grey, pixels),
         "BMP: RLE4 needs 4 bits per pixel, not 8"},
        {"info header of 64 bytes", bmpFile(64, 4, 4, 24, 0, {}, pixels), "BMP: info header of 64 bytes not supported"},
        {"no signature", "XY" + bmpFile(40, 4, 4, 24, 0, {}, pixels).substr(2), "BMP: not a BMP file"},
        {"header cut short", bmpFile(124, 4, 4, 24, 0, {}, pixels).substr(0, 60),
         "BMP: file ends inside the info header"},
    };
    // All cases reuse one file name, each overwriting the last. The refusal text must match
    // exactly, which shows which check stopped the load.
    for (const auto& c : cases) {
        writeBytes(dir.file("hostile.bmp"), c.bytes);
        EXPECT_EQ(refusal(dir.file("hostile.bmp")), c.reason) << c.name;
    }

    // A short classic file and a short rewritten one load the same picture.
    const std::string classic = bmpFile(40, 8, 8, 24, 0, {}, std::string(50, '\x40'));
    const std::string current = bmpFile(124, 8, 8, 24, 0, {}, std::string(50, '\x40'));
    writeBytes(dir.file("classic.bmp"), classic);
    writeBytes(dir.file("current.bmp"), current);
    BITMAP* a = loadAsIs(dir.file("classic.bmp"));
    BITMAP* b = loadAsIs(dir.file("current.bmp"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(getpixel(a, x, y), getpixel(b, x, y)) << x << "," << y;
    destroy_bitmap(a);
    destroy_bitmap(b);
}

}  // namespace
