// The image loaders behind the library's load_bitmap: which function reads
// which extension, the size limit every one of them applies, and why the last
// load refused its file.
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

// Loads path with load_bitmap, which picks the loader by the extension, and
// makes sure a refusal has its reason (loadFailure): the one the loader gave,
// or, when none of this program's loaders ran, that no loader takes the
// extension or that the library's own loader (TGA, LBM) refused the file. A
// picture without pixels is refused too. Returns the bitmap, owned by the
// caller, or null. Call after install_allegro and registerImageLoaders.
BITMAP* loadImageFile(const char* path, RGB* palette);

// Why the last load refused its file, in a few words: "GIF: file ends inside
// image data", "BMP: width x height too large", or for the file itself "cannot
// open the file", "empty file", and so on. Empty while a load runs and
// after one that succeeded. Valid until the next load starts.
const char* loadFailure();

// For the load functions, which call startLoad first: it clears the reason.
void startLoad();

// For the load functions: records why this load fails, printf style. The first
// reason of a load stands, so the check that fired first is the one named and
// an outer fallback cannot hide it. Reasons are short, lower-case after the
// format's prefix ("PNG: "), without a full stop.
[[gnu::format(printf, 1, 2)]] void refuseLoad(const char* format, ...);

// refuseLoad with a message of libpng or libjpeg after prefix ("PNG", "JPEG"):
// its first letter lowered unless it starts a capitalised word ("IHDR") and a
// trailing full stop dropped.
void refuseLoadWithMessage(const char* prefix, const char* message);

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
