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
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

namespace {

// The palette entry that signs a view-effect image and carries its first parameters.
constexpr int signatureEntry = 132;

// What the scratch palette of a load holds before the loader writes into it: no
// loader writes 255 (6-bit components, a zero filler), so a byte still 255
// afterwards is one the file did not bring.
constexpr uint8_t notBrought = 255;

// A file's identity for the reload: its path, size and modification time.
struct FileStamp {
    std::string path;
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    bool operator==(const FileStamp& o) const { return path == o.path && size == o.size && modified == o.modified; }
};

// A file written within this span before its stamp was taken may still change
// within the same tick of the file system's clock, unseen by the stamp: such a
// picture is decoded again at the next reload, once, rather than trusted.
constexpr std::chrono::seconds settlingTime{2};

// The last picture laid, kept so that a reload of an unchanged file (a random
// effect change reloads it every few seconds) lays the same canvas without
// decoding the file again.
struct LaidPicture {
    bool valid = false;
    FileStamp stamp;
    bool viewEffect = false;
    bool fitted = false;          // went through viewBuffer, which then holds the same pixels
    PALETTE brought;              // what the file wrote into the palette; notBrought elsewhere
    std::vector<uint8_t> pixels;  // the fitted canvas, 640 x 480, row after row
};
LaidPicture laid;

// The stamp of the file at path, taken before it is read (a change after the
// stamp then shows at the next reload); false when it cannot be had.
bool stampFile(const std::string& path, FileStamp& stamp)
{
    std::error_code error;
    stamp.path = path;
    stamp.size = std::filesystem::file_size(path, error);
    if (error)
        return false;
    stamp.modified = std::filesystem::last_write_time(path, error);
    return !error;
}

// The grey index of a colour whose red, green and blue bytes add up to sum:
// their sixth, never 0, which the effects take for an empty pixel.
inline uint8_t greyLevel(int sum)
{
    return static_cast<uint8_t>(std::max(sum / 6, 1));
}

// Whether the file has stood unchanged long enough for its stamp to be trusted.
bool settled(const FileStamp& stamp)
{
    return stamp.modified + settlingTime < std::filesystem::file_time_type::clock::now();
}

// The bytes of a loader's palette that the file brought, over the paint palette.
void applyBrought(const PALETTE brought)
{
    for (int i = 0; i < PAL_SIZE; i++) {
        const uint8_t* from = &brought[i].r;
        uint8_t* to = &paintPalette[i].r;
        for (int k = 0; k < int(sizeof(RGB)); k++)
            if (from[k] != notBrought)
                to[k] = from[k];
    }
}

bool entryBrought(const PALETTE brought, int i)
{
    return brought[i].r != notBrought && brought[i].g != notBrought && brought[i].b != notBrought;
}

// Whether an 8-bit ordinary picture shows any index whose colour the file did
// not bring: its grey levels then come from the palette in force, not the file.
bool greyNeedsPaletteInForce(BITMAP* picture, const PALETTE brought)
{
    bool missing[PAL_SIZE];
    bool anyMissing = false;
    for (int i = 0; i < PAL_SIZE; i++)
        anyMissing |= missing[i] = !entryBrought(brought, i);
    if (!anyMissing)
        return false;
    for (int y = 0; y < picture->h; y++) {
        const uint8_t* row = picture->line[y];
        for (int x = 0; x < picture->w; x++)
            if (missing[row[x]])
                return true;
    }
    return false;
}

void logLoad(const std::string& path, int32_t applyParameters)
{
    char line[1024];
    std::snprintf(line, sizeof line, "%s %i", path.c_str(), static_cast<int>(applyParameters));
    debugLog(line);
}

// The file at its own colour depth, what it brings of a palette in brought;
// null when it does not load (or loads as an empty bitmap, which nothing can
// fit), the reason in loadFailure.
BITMAP* loadPicture(const std::string& path, PALETTE brought, PictureFit& fit)
{
    std::memset(brought, notBrought, sizeof(PALETTE));
    return loadImageFile(path.c_str(), brought, &fit);
}

// Logs the path and the reason of a picture that was not laid, and tells the
// hook: the user's only ways to learn why the picture stays blank. A load that
// worked leaves no reason behind, so a failure without one ran out of memory
// after it (the grey conversion, the fit, the canvas of a kept picture).
void reportNotLaid(const std::string& path)
{
    const char* reason = *loadFailure() ? loadFailure() : "out of memory";
    debugLog((path + ": " + reason).c_str());
    if (pictureRefusedHook)
        pictureRefusedHook(path, reason);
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

// The size a picture of full size is stretched to: a wide picture to the full
// width at its own height, a tall one to the full height at its own width, a
// square one to 480 x 480 (the quotients h / w and w / h are 0 unless the
// picture is square), never beyond the canvas.
PictureSize fittedSize(PictureSize full)
{
    const int64_t w = full.width, h = full.height;
    int64_t fw, fh;
    if (w > h) {
        fw = canvasWidth;
        fh = h + (canvasWidth - w) * (h / w);
    } else {
        fh = canvasHeight;
        fw = w + (canvasHeight - h) * (w / h);
    }
    return PictureSize{int32_t(std::min<int64_t>(fw, canvasWidth)), int32_t(std::min<int64_t>(fh, canvasHeight))};
}

// Stretches the 8-bit canvas into the middle of a new 640 x 480 canvas through
// viewBuffer, at the fitted size of the picture's full size (the canvas may
// hold it reduced). False, with `canvas` untouched, when the new canvas cannot
// be created.
bool fitToCanvas(PictureSize full)
{
    const int w = canvas->w, h = canvas->h;
    if (w == canvasWidth && h == canvasHeight && full.width == w && full.height == h)
        return true;
    BITMAP* fitted = create_bitmap_ex(8, canvasWidth, canvasHeight);
    if (!fitted)
        return false;

    const PictureSize size = fittedSize(full);
    const int fw = size.width, fh = size.height;
    clear_bitmap(viewBuffer);
    stretch_blit(canvas, viewBuffer, 0, 0, w, h, canvasWidth / 2 - fw / 2, canvasHeight / 2 - fh / 2, fw, fh);
    destroy_bitmap(canvas);
    canvas = fitted;
    clear_bitmap(canvas);
    blit(viewBuffer, canvas, 0, 0, 0, 0, canvasWidth, canvasHeight);
    return true;
}

// Loads, converts and fits the picture into `canvas`, the palette the file
// brought written into the paint palette, and keeps the result in `laid` when
// it depends on the file alone. On false `canvas` is null and the paint palette
// as it was.
bool decodePicture(const std::string& path, bool& viewEffect)
{
    FileStamp stamp;
    const bool stamped = stampFile(path, stamp);
    laid.valid = false;
    PictureFit fit{fittedSize, {0, 0}};
    canvas = loadPicture(path, laid.brought, fit);
    if (!canvas)
        return false;
    // Loaders that read every picture whole leave the full size unsaid.
    const PictureSize full = fit.full.width > 0 ? fit.full : PictureSize{canvas->w, canvas->h};
    PALETTE before;
    std::memcpy(before, paintPalette, sizeof before);
    applyBrought(laid.brought);
    viewEffect = isViewEffectImage(path, canvas);
    // Whether the result depends on the file alone: the signature test reads
    // entry 132, and the grey levels the colours, of the palette in force where
    // the file brought none.
    const bool indexed = bitmap_color_depth(canvas) == 8;
    const bool signatureInForce = indexed && canvas->line[0][0] == signatureEntry &&
                                  path.find("_vieweffect") == std::string::npos &&
                                  !entryBrought(laid.brought, signatureEntry);
    const bool ownResult =
        !signatureInForce && !(indexed && !viewEffect && greyNeedsPaletteInForce(canvas, laid.brought));
    laid.fitted = full.width != canvasWidth || full.height != canvasHeight;
    if (!(viewEffect || imageToGrey()) || !fitToCanvas(full)) {
        destroy_bitmap(canvas);
        canvas = nullptr;
        std::memcpy(paintPalette, before, sizeof before);
        return false;
    }
    if (stamped && ownResult) {
        laid.pixels.resize(size_t(canvasWidth) * canvasHeight);
        for (int y = 0; y < canvasHeight; y++)
            std::memcpy(&laid.pixels[size_t(y) * canvasWidth], canvas->line[y], canvasWidth);
        laid.stamp = stamp;
        laid.viewEffect = viewEffect;
        laid.valid = settled(stamp);
    }
    return true;
}

// Lays the kept picture again, as decodePicture laid it: the canvas a fresh
// 640 x 480 picture with the whole bitmap as its clip, viewBuffer the same
// pixels when the picture was fitted through it, the palette as the file left it.
bool relayPicture(bool& viewEffect)
{
    const bool reusable = canvas && is_memory_bitmap(canvas) && !is_sub_bitmap(canvas) &&
                          bitmap_color_depth(canvas) == 8 && canvas->w == canvasWidth && canvas->h == canvasHeight;
    if (!reusable) {
        destroy_bitmap(canvas);
        canvas = create_bitmap_ex(8, canvasWidth, canvasHeight);
        if (!canvas)
            return false;
    }
    set_clip_rect(canvas, 0, 0, canvasWidth - 1, canvasHeight - 1);
    set_clip_state(canvas, TRUE);
    for (int y = 0; y < canvasHeight; y++) {
        const uint8_t* row = &laid.pixels[size_t(y) * canvasWidth];
        std::memcpy(canvas->line[y], row, canvasWidth);
        if (laid.fitted)
            std::memcpy(viewBuffer->line[y], row, canvasWidth);
    }
    applyBrought(laid.brought);
    viewEffect = laid.viewEffect;
    return true;
}

// The picture at path laid into `canvas`: from the kept one when the file is
// the one it came from, else decoded. On false `canvas` is null and the paint
// palette as it was.
bool layPicture(const std::string& path, bool& viewEffect)
{
    set_color_conversion(COLORCONV_NONE);
    FileStamp stamp;
    if (laid.valid && stampFile(path, stamp) && stamp == laid.stamp)
        return relayPicture(viewEffect);
    destroy_bitmap(canvas);
    canvas = nullptr;
    return decodePicture(path, viewEffect);
}

}  // namespace

void (*pictureRefusedHook)(const std::string& path, const char* reason) = nullptr;

PictureCheck checkPicture(const std::string& path)
{
    PictureCheck check;
    check.format = imageFormatName(path.c_str());
    // Opening a pipe or a device could wait for ever or read without end.
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::status(path, error).type();
    if (type != std::filesystem::file_type::regular && type != std::filesystem::file_type::directory &&
        type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none) {
        check.reason = "not a regular file";
        return check;
    }
    set_color_conversion(COLORCONV_NONE);
    PALETTE brought;
    PictureFit fit{fittedSize, {0, 0}};
    BITMAP* picture = loadPicture(path, brought, fit);
    if (!picture) {
        check.reason = loadFailure();
        return check;
    }
    check.loads = true;
    check.size = fit.full.width > 0 ? fit.full : PictureSize{picture->w, picture->h};
    destroy_bitmap(picture);
    return check;
}

void loadCanvasImage(const std::string& path, int32_t applyParameters)
{
    logLoad(path, applyParameters);
    if (optionsReloadHook)
        optionsReloadHook();
    if (imagePath.empty())
        return;

    selectDrawingMode(0);
    bool viewEffect = false;
    if (!layPicture(imagePath, viewEffect)) {
        reportNotLaid(imagePath);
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
    if (bitmap_color_depth(canvas) == 24) {
        // The sum of a pixel's three bytes whatever their order, which is all
        // the grey level needs: the 32-bit copy is skipped (with it, the
        // conversion took 20 M of a 24 MP photo's 273 M instructions).
        BITMAP* grey = create_bitmap_ex(8, w, h);
        if (!grey)
            return false;
        uint8_t levels[3 * 255 + 1];
        for (int sum = 0; sum <= 3 * 255; sum++)
            levels[sum] = greyLevel(sum);
        for (int y = 0; y < h; y++) {
            const uint8_t* in = canvas->line[y];
            uint8_t* out = grey->line[y];
            for (int x = 0; x < w; x++, in += 3)
                out[x] = levels[in[0] + in[1] + in[2]];
        }
        destroy_bitmap(canvas);
        canvas = grey;
        return true;
    }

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
            out[x] = greyLevel(getr32(c) + getg32(c) + getb32(c));
        }
    }
    destroy_bitmap(colours);
    return true;
}
