// The engine bitmaps; null until startEngine creates them.
#include "state/canvas.h"

BITMAP* canvas;
BITMAP* viewBuffer;
BITMAP* halfBuffer;
BITMAP* screenBuffer;
BITMAP* densePattern;
BITMAP* checkerPattern;
