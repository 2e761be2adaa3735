#include "palettes/palette.h"

PALETTE paintPalette = {};
