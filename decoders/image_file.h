// The reading every image loader shares: the size limits, the bounded read of
// a whole file into memory, and the library's packfile loaders run over it;
// each refuses the load (decoders/image_load.h) with its reason when it fails.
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

// pictureSizeAllowed, refusing the load when it fails with "<subject> width or
// height below 1" or "<subject> width x height too large", subject being for
// instance "BMP:" or "GIF: image".
bool checkPictureSize(const char* subject, int64_t width, int64_t height);

// Reads the whole file at path into bytes. False, the load refused ("cannot
// open the file", "cannot read the file", "empty file", "file larger than N
// bytes", "out of memory"), when it cannot be opened or read, is empty or holds
// more than maxImageFileBytes. The loaders check and decode this one copy, so a
// file that changes or vanishes meanwhile cannot slip past a check.
bool readImageFile(const char* path, std::vector<uint8_t>& bytes);

// Runs one of the library's packfile loaders (load_bmp_pf, load_pcx_pf) over
// bytes in memory. Returns its bitmap, or null; refuses the load with "out of
// memory" only when the memory file cannot be made (the caller names any
// refusal of the loader itself).
BITMAP* loadFromMemory(const std::vector<uint8_t>& bytes, RGB* palette, BITMAP* (*loader)(PACKFILE*, RGB*));
