// The reading every image loader shares: the size limits, the bounded read of
// a whole file into memory, and the library's packfile loaders run over it;
// each refuses the load (decoders/image_load.h) with its reason when it fails.
#pragma once

#include <allegro.h>

#include <cstdint>
#include <vector>

// The most memory one load may take beside the file's own bytes: the picture
// it builds and the buffers its decoder needs. 256 MiB: a 64 MP picture held
// whole at 4 bytes a pixel, or the coefficients of an 85 MP progressive JPEG;
// a picture read reduced needs a small part of it whatever its size. (The
// library's bitmap size, an int, would wrap at 2 GiB.)
#ifndef MARBLEFLOW_FUZZ
constexpr int64_t maxDecodeBytes = int64_t(1) << 28;
// The most pixels one load decodes, whatever it keeps of them: the work a file
// can ask for, which its size does not bound (image data of zeros inflates a
// thousandfold). 1 Gi pixels, ten times the largest photos.
constexpr int64_t maxDecodedPixels = int64_t(1) << 30;
#else
// The fuzz build takes smaller limits so that each run stays quick.
constexpr int64_t maxDecodeBytes = int64_t(1) << 20;
constexpr int64_t maxDecodedPixels = int64_t(1) << 18;
#endif

// The largest image file the loaders that read it whole (BMP, PCX, PNG) accept,
// in bytes.
constexpr int64_t maxImageFileBytes = maxDecodeBytes + (int64_t(1) << 20);

// Whether a picture of width x height may be decoded, held whole at
// bytesPerPixel (0 for a picture read reduced): both sides positive, the
// pixels (computed without overflow) within maxDecodedPixels and the whole
// picture within maxDecodeBytes.
bool pictureSizeAllowed(int64_t width, int64_t height, int64_t bytesPerPixel);

// pictureSizeAllowed, refusing the load when it fails with "<subject> width or
// height below 1", "<subject> width x height too large" or "<subject> width x
// height needs N MiB held whole, more than 256 MiB", subject being for
// instance "BMP:" or "GIF: image".
bool checkPictureSize(const char* subject, int64_t width, int64_t height, int64_t bytesPerPixel);

// Whether a decoder's buffers of the given size fit within maxDecodeBytes;
// refuses the load when not, with "<subject> <what> need N MiB, more than 256
// MiB", for instance "JPEG: progressive coefficients".
bool checkBufferBytes(const char* subject, const char* what, int64_t bytes);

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
