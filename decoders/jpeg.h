// JPEG loader over libjpeg (interface 62), registered for "jpg", "jpeg" and "jpe".
#pragma once

#include <allegro.h>

#include <cstdio>

// The load function registered for the JPEG extensions: opens path and
// decodes it. Returns a new 24-bit bitmap owned by the caller, or null. Never
// touches palette.
// Starts a load (startLoad); a refusal names its check through refuseLoad,
// an empty or unreadable file in the words the other loaders use.
BITMAP* loadJpeg(const char* path, RGB* palette);

// Decompresses a JPEG from the file's current position into a new 24-bit bitmap
// of the image's size (red, green and blue where the library's 24-bit layout
// puts them; a greyscale file gives equal channels). When the load asks for a
// reduced picture (decoders/reduce.h) and the picture is beyond twice the
// canvas each way, libjpeg decodes it scaled by the smallest M/8 whose output
// still reaches the fitted size. Returns null for a colour space that is not
// one or three components (CMYK), a picture or output that pictureSizeAllowed
// refuses (the output held at 3 bytes a pixel), a multi-scan (progressive)
// file whose coefficient buffer checkBufferBytes refuses, and any error
// libjpeg reports, including a file
// that ends early (even just before its end marker). Each refuses the load
// with its reason, libjpeg's message for its own errors; libjpeg's warnings go
// to the system log. The caller opens and closes the file.
BITMAP* decodeJpeg(FILE* file);
