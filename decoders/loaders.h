// The image loaders behind the library's load_bitmap: which function reads
// which extension, and the size limit every one of them applies.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

// The largest picture any loader accepts, in pixels (width x height): 32 Mi,
// for instance 8192 x 4096. Larger files are refused before anything is
// allocated; the library's bitmap creation would overflow well above it.
#ifndef MARBLEFLOW_FUZZ
constexpr int64_t maxPicturePixels = int64_t(1) << 25;
#else
// The fuzz build takes a smaller limit so that each run stays quick.
constexpr int64_t maxPicturePixels = int64_t(1) << 18;
#endif

// The largest image file the BMP, PCX and PNG loaders read, in bytes: enough
// for any picture within maxPicturePixels.
constexpr int64_t maxImageFileBytes = 8 * maxPicturePixels + (int64_t(1) << 20);

// Whether a picture of width x height may be created: both positive and the
// product (computed without overflow) within maxPicturePixels.
bool pictureSizeAllowed(int64_t width, int64_t height);

// Reads the whole file at path into bytes. False when it cannot be opened or
// holds more than maxImageFileBytes. The loaders check and decode this one
// copy, so a file that changes or vanishes meanwhile cannot slip past a check.
bool readImageFile(const char* path, std::vector<uint8_t>& bytes);

// Runs one of the library's packfile loaders (load_bmp_pf, load_pcx_pf) over
// bytes in memory. Returns its bitmap, or null.
BITMAP* loadFromMemory(const std::vector<uint8_t>& bytes, RGB* palette, BITMAP* (*loader)(PACKFILE*, RGB*));

// Registers the load functions with register_bitmap_file_type, none for saving:
// "png" (loadPng), "jpg" (loadJpeg) and "gif" (loadGif).
// Call after install_allegro; later calls do nothing. "bmp" and "pcx" are not registered here: the
// library registers them itself, first in load_bitmap's list, so a second
// entry would never be reached. Their entries call load_bmp and load_pcx,
// which this program defines below.
void registerImageLoaders();

// The library's own names for its BMP and PCX loaders, defined by this program:
// in a program linked against the shared library, a definition of the same
// name takes the library's place, also behind the library's own "bmp" and
// "pcx" entries. load_bmp is loadBmp (decoders/bmp.h). load_pcx hands the file
// to the library's decoder only when its header promises a picture that
// pictureSizeAllowed accepts and a bounded amount of work; null otherwise.
extern "C" BITMAP* load_bmp(const char* filename, RGB* pal);
extern "C" BITMAP* load_pcx(const char* filename, RGB* pal);
