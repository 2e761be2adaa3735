// PNG loader: loadpng's, behind a full read with libpng first.
#pragma once

#include <allegro.h>

// The load function registered for "png". Reads the file into memory and
// decodes it once with libpng, keeping no pixels; only when that succeeds, the
// size is one pictureSizeAllowed accepts and no chunk but the image data is
// longer than libpng's limit of 8 MB does loadpng load the same bytes (loadpng
// loses its bitmap when libpng fails halfway, its bitmap creation wraps for
// huge sizes, and libpng allocates and clears a chunk of any length it is
// told). Returns a new bitmap owned by the caller, or null; fills palette as
// loadpng does. Starts a load (startLoad); a refusal names its check through
// refuseLoad, libpng's message when libpng's decoding fails.
BITMAP* loadPng(const char* path, RGB* palette);
