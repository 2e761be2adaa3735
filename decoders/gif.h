// GIF decoder: reads a GIF87a/GIF89a file into a list of images, draws them in
// order onto one bitmap and hands that to load_bitmap as the picture.
#pragma once

#include "decoders/image_file.h"

#include <allegro.h>

#include <cstdint>
#include <vector>

// A colour table as the file stores it: 8-bit red, green and blue.
struct GifPalette {
    int32_t colourCount;  // 0 when the table is absent, else 2..256
    RGB colours[256];     // entries from colourCount on are zero
};

// One image descriptor of the file with the graphic control values before it.
struct GifFrame {
    BITMAP* indices;           // 8 bits per pixel, the image's size: its colour indices
    GifPalette palette;        // the local colour table; count 0 when it has none
    int32_t left, top;         // position on the logical screen
    int32_t delay;             // hundredths of a second; 0 without a graphic control block
    int32_t disposal;          // 0..7; 0 without a graphic control block
    int32_t transparentIndex;  // 0..255, or -1 for none
};

// A whole file. Owns every bitmap it refers to.
struct GifAnimation {
    int32_t width, height;         // logical screen size
    int32_t imageCount;            // entries in frames
    int32_t backgroundIndex;       // stored, never used
    int32_t loopCount;             // from "NETSCAPE2.0", 0 when absent; stored, never used
    GifPalette palette;            // the global colour table; count 0 when absent
    std::vector<GifFrame> frames;  // the images in file order
    BITMAP* savedArea;             // what disposal 3 restores, while rendering
};

// The most images one file may hold, and the most index pixels all its images
// may hold together; a file beyond either is refused.
constexpr int32_t gifMaxImages = 8192;
constexpr int64_t gifMaxIndexPixels = maxDecodeBytes / 2;

// The load function registered for "gif": decodes the file at path and returns
// the picture after its last image, width x height of the logical screen, at
// the current colour depth; the caller owns it. Fills palette (when not null)
// with the global table, or the first image's local one, in 6-bit units and
// black beyond the table. Returns null when the file cannot be read as a GIF.
// Starts a load (startLoad); a refusal names its check through refuseLoad.
BITMAP* loadGif(const char* path, RGB* palette);

// Reads the whole file at path. Returns a new animation (free it with
// destroyGifAnimation), with however many images came before the trailer, or
// null. Refuses a logical screen or an image that pictureSizeAllowed refuses
// (a screen at 8 bytes a pixel: the picture and the area disposal 3 saves;
// an image at 1),
// and files beyond gifMaxImages or gifMaxIndexPixels. The end of the file
// between blocks ends the file as the trailer does; inside a block it fails the
// read. An image's pixels start as its transparent index, else 0, so what its
// data does not reach is transparent when it can be. A null result has its
// reason in loadFailure (the caller starts the load).
GifAnimation* readGifAnimation(const char* path);

// Decodes one image's data (minimum code size, then sub-blocks up to the end
// code) from file into indices, a pixel at linear position p going to column
// p % width, row p / width; positions beyond the bitmap are dropped and pixels
// the data does not reach are left as they are. Returns 0, or -1 on a data
// error: the end of the file, a zero-length sub-block before the end code, or
// a minimum code size above 11, each refusing the load with its reason.
int decodeLzw(PACKFILE* file, BITMAP* indices);

// Draws image index of the animation onto target (a memory bitmap of any
// depth) with the logical screen's corner at (x, y), after applying the
// previous image's disposal. Call for indices 0, 1, 2, ... in order on the same
// target. Drawing stays inside the logical screen and target's clip rectangle.
void renderGifFrame(GifAnimation* animation, BITMAP* target, int index, int x, int y);

// Frees the animation and every bitmap it holds. Accepts null.
void destroyGifAnimation(GifAnimation* animation);
