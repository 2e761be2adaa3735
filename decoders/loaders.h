// The image loaders behind the library's load_bitmap: which function reads
// which extension.
#pragma once

#include <allegro.h>

// Registers the load functions with register_bitmap_file_type, none for saving:
// "png" (loadPng), "jpg", "jpeg" and "jpe" (loadJpeg) and "gif" (loadGif);
// load_bitmap matches them in any letter case. Call after
// install_allegro; later calls do nothing. "bmp" and "pcx" are not registered
// here: the library registers them itself, first in load_bitmap's list, so a
// second entry would never be reached. Their entries call load_bmp and load_pcx,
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
