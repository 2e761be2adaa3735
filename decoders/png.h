// PNG loader: loadpng's, behind a full read with libpng first.
#pragma once

#include <allegro.h>

// The load function registered for "png". Reads the whole file with libpng,
// keeping no pixels; only when that succeeds and pictureSizeAllowed accepts the
// size does loadpng's load_png load it (loadpng loses its bitmap when libpng
// fails halfway, and its bitmap creation wraps for huge sizes). Returns a new
// bitmap owned by the caller, or null; fills palette as load_png does.
// libpng's messages of the first read go to the system log.
BITMAP* loadPng(const char* path, RGB* palette);
