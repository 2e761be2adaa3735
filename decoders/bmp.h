// BMP loader: the library's own, made safe against hostile headers and able to
// read the 108- and 124-byte info headers that current painting programs write.
#pragma once

#include <allegro.h>

// The load function behind the library's "bmp" entry (see load_bmp in
// decoders/loaders.h). Reads the file once into memory (readImageFile) and
// checks the headers: a file that is not a bottom-up BMP with a 12-, 40-, 108-
// or 124-byte info header, whose size pictureSizeAllowed refuses, or whose
// pixels would start beyond its end, gives null. A classic uncompressed or
// bit-field file (12- or 40-byte header) goes to the library's decoder
// (load_bmp_pf) as it is. Every other one goes to it rewritten in the classic
// form, so it loads as the same picture with a 40-byte header would: a 108- or
// 124-byte header becomes the 40-byte one (its colour masks follow it for bit
// fields), and run-length-encoded pixels are decoded here into plain 8-bit rows
// (the library's own decoder writes outside its bitmap on a hostile stream).
// Returns a new bitmap owned by the caller; fills palette as the library does.
// Starts a load (startLoad); a refusal names its check through refuseLoad.
BITMAP* loadBmp(const char* path, RGB* palette);
