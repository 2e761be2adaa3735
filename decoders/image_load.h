// Loading an image file with a reason for every refusal: the entry the image
// start and the render tool call, and the record of why the last load failed,
// which the loaders write as they refuse.
#pragma once

#include "decoders/reduce.h"

#include <allegro.h>

// Loads path with load_bitmap, which picks the loader by the extension, and
// makes sure a refusal has its reason (loadFailure): the one the loader gave,
// or, when none of this program's loaders ran, that no loader takes the
// extension or that the library's own loader (TGA, LBM) refused the file. A
// picture without pixels is refused too. Returns the bitmap, owned by the
// caller, or null. Call after install_allegro and registerImageLoaders.
// With fit, a picture beyond twice the canvas each way may come reduced (see
// decoders/reduce.h): a JPEG scaled in its decoding to at least the fitted
// size, a PNG, BMP or PCX read straight into the fitted size; fit->full then
// tells the picture's size in the file.
BITMAP* loadImageFile(const char* path, RGB* palette, PictureFit* fit = nullptr);

// The format whose loader load_bitmap picks for path by its extension, in any
// letter case: "PNG", "JPEG" (.jpg, .jpeg, .jpe), "GIF", "BMP", "PCX", "TGA",
// "LBM"; "" when none takes it. Pure.
const char* imageFormatName(const char* path);

// Why the last load refused its file, in a few words: "GIF: file ends inside
// image data", "BMP: width x height too large", or for the file itself "cannot
// open the file", "empty file", and so on. Empty while a load runs and after
// one that succeeded. Valid until the next load starts.
const char* loadFailure();

// For the load functions, which call it first: clears the reason.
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
