// Test pictures for the decoders: raw pictures the encoders start from, a GIF
// writer for the structures no encoder writes on request, and loading helpers.
#pragma once

#include "tests/support/engine_fixture.h"

#include <allegro.h>

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

// A small picture of a few distinct colours, width x height, row by row.
struct Picture {
    int width, height;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// A picture whose colour at (x, y) is one of `colours` distinct colours in a fixed scatter.
Picture scatterPicture(int width, int height, int colours, int seed);

void writeBytes(const std::string& path, const std::string& bytes);
void writePpm(const std::string& path, const Picture& picture);
void writePgm(const std::string& path, const Picture& picture);  // the red channel as grey

// Reads a binary PPM (P6) or PGM (P5) as a picture; empty on failure.
Picture readPnm(const std::string& path);

// One image of a hand-written GIF.
struct GifImage {
    int left = 0, top = 0, width = 0, height = 0;
    std::vector<uint8_t> indices;  // what the data encodes; may be shorter than width x height
    std::vector<Rgb> localTable;   // empty: none
    int disposal = -1;             // -1: no graphic control block
    int transparent = -1;
    int minimumCodeSize = 8;
    bool clearWhenFull = true;     // false: the table fills and stays full
};

// The image data of a GIF: minimum code size, LZW codes in sub-blocks, terminator.
// When `filled` is given it tells whether the code table reached 4096 entries.
std::string lzwData(const std::vector<uint8_t>& indices, int minimumCodeSize, bool clearWhenFull,
                    bool* filled = nullptr);

// A whole GIF89a file; `extras` go between the global table and the first image.
std::string gifFile(int width, int height, const std::vector<Rgb>& globalTable, const std::vector<GifImage>& images,
                    const std::string& extras = "");

// A BMP file with an info header of headerSize bytes (40, 108 or 124; 12 is
// the OS/2 form), the colour table, and data as the pixels. dataOffset < 0:
// the pixels follow the table.
std::string bmpFile(int headerSize, int width, int height, int bitCount, uint32_t compression,
                    const std::vector<Rgb>& table, const std::string& data, int64_t dataOffset = -1);

// A table of n distinct colours.
std::vector<Rgb> colourTable(int n);

// loadImageFile as the image start calls it: no colour conversion.
BITMAP* loadAsIs(const std::string& path, RGB* palette = nullptr);

// Loads path as loadAsIs does and gives why it was refused (loadFailure), or ""
// when it loaded (the bitmap is freed); a refusal without a reason, or a load
// that leaves one, says so in brackets.
std::string refusal(const std::string& path);

// The colour of a pixel of a 24- or 32-bit bitmap.
Rgb colourAt(BITMAP* bmp, int x, int y);

// The 32-bit mask colour, what a GIF shows where no image covers the screen.
constexpr Rgb maskColour{255, 0, 255};

// Runs an encoder command line; the test fails when it does.
#define ENCODE(command) ASSERT_EQ(runCommand(command), 0) << (command)
