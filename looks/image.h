// Image to canvas: the chosen picture file laid into the canvas, as grey indices
// under a built-in palette or, for a view-effect image, with its own indices,
// palette and palette-animation parameters.
#pragma once

#include "decoders/reduce.h"

#include <cstdint>
#include <string>

// Called when loadCanvasImage cannot lay the chosen picture, with its path and
// the reason (loadFailure, or "out of memory"); null for none. The runs set it
// to tell the user, whose screen otherwise just stays empty.
extern void (*pictureRefusedHook)(const std::string& path, const char* reason);

// What loading a picture file into the canvas finds, without touching the engine.
struct PictureCheck {
    bool loads = false;
    PictureSize size{0, 0};  // the picture's size in the file
    std::string format;      // of the loader its extension picks: "JPEG"; "" for none
    std::string reason;      // why it does not load (loadFailure)
};

// Loads the picture at path as loadCanvasImage would (a big one read reduced)
// and tells what it found; a pipe, a device or a socket is refused unread
// ("not a regular file"). Call after install_allegro and registerImageLoaders.
PictureCheck checkPicture(const std::string& path);

// Lays the chosen image into the canvas. Logs "path applyParameters" to the
// system log, re-reads the options (optionsReloadHook) and from then on uses
// imagePath. An empty path changes nothing more. Otherwise it replaces
// `canvas` (destroying the old one) by the loaded picture fitted into 640 x 480
// through viewBuffer, with the whole bitmap as its clip; a file that does not
// load logs "path: reason" (loadFailure) to the system log, calls
// pictureRefusedHook, gives an empty 640 x 480 canvas and leaves the palette
// and every field as they were. A
// view-effect image (path holding "_vieweffect", or an 8-bit picture signed at
// pixel (0, 0)) keeps its indices and palette (imagePaletteNumber) and, with
// applyParameters 1, sets the palette animation from palette
// entries 132..137; any other picture becomes grey indices and, with
// applyParameters 1, resets the look. Builds the palette after a successful
// load, and ends with the engine's drawing mode selected. The laid picture is
// kept with what the file wrote into the palette: while the file's path, size
// and modification time stay those of the last decode (and it was not written
// within seconds of it), a load lays the kept one, exactly as a decode would
// (canvas, viewBuffer, palette), without reading the file.
// applyParameters is 1 on the first load of a run, 0 on a reload.
// Call with the engine started.
void loadCanvasImage(const std::string& path, int32_t applyParameters);

// Turns whatever bitmap `canvas` holds into an 8-bit bitmap of the same size
// holding the grey index (r + g + b) / 6 of each pixel, 0 raised to 1; an 8-bit
// canvas takes its colours from the paint palette and is overwritten in place.
// Called only by loadCanvasImage. Returns false, leaving `canvas` as it was,
// when the scratch bitmap cannot be created.
bool imageToGrey();
