// The chosen picture laid into the canvas, as grey indices or as a view-effect image.
#include "looks/image.h"

#include "decoders/image_load.h"
#include "effects/effects.h"
#include "palettes/animation.h"
#include "palettes/build.h"
#include "palettes/palette.h"
#include "platform/log.h"
#include "shapes/primitives.h"
#include "state/canvas.h"
#include "state/options.h"

#include <allegro.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The palette entry that signs a view-effect image and carries its first parameters.
constexpr int signatureEntry = 132;

void logLoad(const std::string& path, int32_t applyParameters)
{
    char line[1024];
    std::snprintf(line, sizeof line, "%s %i", path.c_str(), static_cast<int>(applyParameters));
    debugLog(line);
}

// The file at its own colour depth, its palette written into the paint palette;
// null when it does not load (or loads as an empty bitmap, which nothing can
// fit), after logging the path and the reason: the user's only way to learn why
// the picture stays blank.
BITMAP* loadPicture(const std::string& path)
{
    set_color_conversion(COLORCONV_NONE);
    BITMAP* picture = loadImageFile(path.c_str(), paintPalette);
    if (!picture)
        debugLog((path + ": " + loadFailure()).c_str());
    return picture;
}

// Only an 8-bit picture can be one: its pixels are palette indices. A path that
// names some other picture a view-effect image is taken as an ordinary image.
bool isViewEffectImage(const std::string& path, BITMAP* picture)
{
    if (bitmap_color_depth(picture) != 8)
        return false;
    if (path.find("_vieweffect") != std::string::npos)
        return true;
    const RGB& mark = paintPalette[signatureEntry];
    return picture->line[0][0] == signatureEntry && mark.r <= 30 && mark.g <= 4 && mark.b <= 2;
}

// Red is the magnitude; a green of 1 makes it negative.
int signedMagnitude(const RGB& entry)
{
    return entry.g == 1 ? -entry.r : entry.r;
}

void applyViewEffectParameters()
{
    const RGB* p = paintPalette;
    cycleRepeat = p[132].g;
    stripeMode = p[132].b;
    invertPalette = p[133].r;
    hueAngle = 6.0f * p[133].g;
    cycleDirection = p[133].b;
    saturationShift = signedMagnitude(p[134]) * 0.03125f;
    brightnessShift = signedMagnitude(p[135]) * 0.03125f;
    hueSpeed = signedMagnitude(p[136]) * 0.25f;
    paletteContrast = signedMagnitude(p[137]);
}

// An ordinary image starts from the plain look of a run's start, without an
// effect; cycleDirection and the cycle's position stay.
void resetLook()
{
    resetPaletteChoice();
    resetRecolouring();
    effectNumber = effectNone;
}

// Stretches the 8-bit canvas into the middle of a new 640 x 480 canvas through
// viewBuffer: a wide picture to the full width at its own height, a tall one to
// the full height at its own width, a square one to 480 x 480 (the quotients
// h / w and w / h are 0 unless the picture is square). False, with `canvas`
// untouched, when the new canvas cannot be created.
bool fitToCanvas()
{
    const int w = canvas->w, h = canvas->h;
    if (w == canvasWidth && h == canvasHeight)
        return true;
    BITMAP* fitted = create_bitmap_ex(8, canvasWidth, canvasHeight);
    if (!fitted)
        return false;

    int fw, fh;
    if (w > h) {
        fw = canvasWidth;
        fh = h + (canvasWidth - w) * (h / w);
    } else {
        fh = canvasHeight;
        fw = w + (canvasHeight - h) * (w / h);
    }
    fw = std::min(fw, canvasWidth);
    fh = std::min(fh, canvasHeight);

    clear_bitmap(viewBuffer);
    stretch_blit(canvas, viewBuffer, 0, 0, w, h, canvasWidth / 2 - fw / 2, canvasHeight / 2 - fh / 2, fw, fh);
    destroy_bitmap(canvas);
    canvas = fitted;
    clear_bitmap(canvas);
    blit(viewBuffer, canvas, 0, 0, 0, 0, canvasWidth, canvasHeight);
    return true;
}

// Loads, converts and fits the picture into `canvas`; on false `canvas` is null.
bool layPicture(const std::string& path, bool& viewEffect)
{
    canvas = loadPicture(path);
    if (!canvas)
        return false;
    viewEffect = isViewEffectImage(path, canvas);
    if ((viewEffect || imageToGrey()) && fitToCanvas())
        return true;
    destroy_bitmap(canvas);
    canvas = nullptr;
    return false;
}

}  // namespace

void loadCanvasImage(const std::string& path, int32_t applyParameters)
{
    logLoad(path, applyParameters);
    if (optionsReloadHook)
        optionsReloadHook();
    if (imagePath.empty())
        return;

    selectDrawingMode(0);
    PALETTE before;
    std::memcpy(before, paintPalette, sizeof before);
    destroy_bitmap(canvas);
    bool viewEffect = false;
    if (!layPicture(imagePath, viewEffect)) {
        // Whatever a failing loader wrote into the palette is taken back.
        std::memcpy(paintPalette, before, sizeof before);
        canvas = create_bitmap_ex(8, canvasWidth, canvasHeight);
        clear_bitmap(canvas);
        selectDrawingMode(1);
        return;
    }

    if (viewEffect) {
        paletteNumber = imagePaletteNumber;
        if (applyParameters == 1)
            applyViewEffectParameters();
    } else if (applyParameters == 1) {
        resetLook();
    }
    buildPalette();
    selectDrawingMode(1);
}

bool imageToGrey()
{
    const int w = canvas->w, h = canvas->h;
    BITMAP* colours = create_bitmap_ex(32, w, h);
    if (!colours)
        return false;
    BITMAP* grey = canvas;
    if (bitmap_color_depth(canvas) != 8) {
        grey = create_bitmap_ex(8, w, h);
        if (!grey) {
            destroy_bitmap(colours);
            return false;
        }
        clear_bitmap(grey);
    }

    clear_bitmap(colours);
    // An 8-bit picture converts through its own palette, which the load left in
    // the paint palette; the library converts through the selected one.
    select_palette(paintPalette);
    blit(canvas, colours, 0, 0, 0, 0, w, h);
    unselect_palette();
    if (grey != canvas) {
        destroy_bitmap(canvas);
        canvas = grey;
    }

    for (int y = 0; y < h; y++) {
        const uint32_t* in = reinterpret_cast<const uint32_t*>(colours->line[y]);
        uint8_t* out = canvas->line[y];
        for (int x = 0; x < w; x++) {
            const int c = static_cast<int>(in[x]);
            const int v = (getr32(c) + getg32(c) + getb32(c)) / 6;
            out[x] = static_cast<uint8_t>(std::max(v, 1));
        }
    }
    destroy_bitmap(colours);
    return true;
}
