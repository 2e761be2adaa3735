#include "looks/image.h"

#include "decoders/png.h"
#include "effects/effects.h"
#include "engine/engine.h"
#include "engine/frame.h"
#include "engine/start.h"
#include "looks/presets.h"
#include "palettes/animation.h"
#include "palettes/build.h"
#include "palettes/palette.h"
#include "shell/settings.h"
#include "state/options.h"
#include "tests/decoders/image_files.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/system_log.h"
#include "views/views.h"

#include <allegro.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A rectangle of canvas pixels, inclusive.
struct Rect {
    int left, top, right, bottom;
    bool holds(int x, int y) const { return x >= left && x <= right && y >= top && y <= bottom; }
};

// Every canvas pixel: `inside` within the rectangle, `outside` elsewhere. Reports the first miss.
::testing::AssertionResult canvasIs(const Rect& r, int inside, int outside)
{
    if (canvas->w != canvasWidth || canvas->h != canvasHeight || bitmap_color_depth(canvas) != 8)
        return ::testing::AssertionFailure() << "canvas " << canvas->w << " x " << canvas->h << " at "
                                             << bitmap_color_depth(canvas) << " bits";
    for (int y = 0; y < canvasHeight; y++)
        for (int x = 0; x < canvasWidth; x++) {
            const int want = r.holds(x, y) ? inside : outside;
            if (canvas->line[y][x] != want)
                return ::testing::AssertionFailure()
                       << "pixel " << x << "," << y << " is " << int(canvas->line[y][x]) << ", not " << want;
        }
    return ::testing::AssertionSuccess();
}

const Rect wholeCanvas{0, 0, canvasWidth - 1, canvasHeight - 1};

Rect clipOf(BITMAP* bmp)
{
    Rect r{};
    get_clip_rect(bmp, &r.left, &r.top, &r.right, &r.bottom);
    return r;
}

bool operator==(const Rect& a, const Rect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The fields an image load may set, to see what a load changed.
struct Look {
    int32_t paletteNumber, invertPalette, cycleRepeat, stripeMode, cycleDirection, paletteContrast, effectNumber;
    float hueAngle, hueSpeed, saturationShift, brightnessShift, cycleSpeed;
};

// Each member of a Look with the engine field it stands for.
template <typename T>
struct LookField {
    const char* name;
    T Look::*member;
    T* field;
};
const LookField<int32_t> lookInts[] = {
    {"paletteNumber", &Look::paletteNumber, &paletteNumber},
    {"invertPalette", &Look::invertPalette, &invertPalette},
    {"cycleRepeat", &Look::cycleRepeat, &cycleRepeat},
    {"stripeMode", &Look::stripeMode, &stripeMode},
    {"cycleDirection", &Look::cycleDirection, &cycleDirection},
    {"paletteContrast", &Look::paletteContrast, &paletteContrast},
    {"effectNumber", &Look::effectNumber, &effectNumber},
};
const LookField<float> lookFloats[] = {
    {"hueAngle", &Look::hueAngle, &hueAngle},
    {"hueSpeed", &Look::hueSpeed, &hueSpeed},
    {"saturationShift", &Look::saturationShift, &saturationShift},
    {"brightnessShift", &Look::brightnessShift, &brightnessShift},
    {"cycleSpeed", &Look::cycleSpeed, &cycleSpeed},
};

void setLook(const Look& look)
{
    for (const auto& f : lookInts)
        *f.field = look.*f.member;
    for (const auto& f : lookFloats)
        *f.field = look.*f.member;
}

Look currentLook()
{
    Look look{};
    for (const auto& f : lookInts)
        look.*f.member = *f.field;
    for (const auto& f : lookFloats)
        look.*f.member = *f.field;
    return look;
}

void expectLook(const Look& want, const std::string& label)
{
    for (const auto& f : lookInts)
        EXPECT_EQ(*f.field, want.*f.member) << label << ": " << f.name;
    for (const auto& f : lookFloats)
        EXPECT_EQ(*f.field, want.*f.member) << label << ": " << f.name;
}

// Far from every start value and every value a file below carries. hueSpeed is
// 0 so that the palette build after a load leaves hueAngle where it was.
const Look oddLook{7, 1, 4, 2, 1, -9, 5, 100.0f, 0.0f, 0.5f, -0.75f, 2.0f};
// What an ordinary image leaves on its first load: the plain look, cycleDirection kept.
const Look plainLook{1, 0, 1, 0, 1, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

class ImageTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Every load reads the stored choices again, as in the run.
        optionsReloadHook = loadSettings;
        startLook = currentLook();
    }
    void TearDown() override
    {
        // Later tests in the same process start from the look start-up left.
        setLook(startLook);
        optionsReloadHook = nullptr;
        EngineTest::TearDown();
    }

    // Stores `path` as the chosen image and loads it, as the image start
    // (applyParameters 1) or a random effect change (0) does.
    static void load(const std::string& path, int32_t applyParameters = 1)
    {
        imagePath = path;
        ASSERT_TRUE(saveSettings());
        imagePath = "stale";  // the load reads the path again
        loadCanvasImage(imagePath, applyParameters);
    }

    // ImageMagick turns `input` into the file `name`, in the format its
    // extension or a prefix such as "BMP3:" names. Returns the file's path.
    std::string convert(const std::string& input, const std::string& name, const std::string& options = "")
    {
        const std::string path = files.file(name);
        const size_t colon = name.find(':');
        const std::string target = colon == std::string::npos ? path : name.substr(0, colon + 1) + files.file(name.substr(colon + 1));
        EXPECT_EQ(runCommand("convert " + input + " " + options + " '" + target + "' 2>/dev/null"), 0) << name;
        return colon == std::string::npos ? path : files.file(name.substr(colon + 1));
    }

    // An 8-bit picture: index `fill` everywhere, `corner` at (0, 0). Drawn with
    // the library's BMP writer, then encoded by ImageMagick into `name`, which
    // keeps the indices and the palette as they are.
    std::string indexedPicture(const std::string& name, const PALETTE palette, int corner, int fill = 200,
                               int w = canvasWidth, int h = canvasHeight)
    {
        BITMAP* picture = create_bitmap_ex(8, w, h);
        clear_to_color(picture, fill);
        putpixel(picture, 0, 0, corner);
        const std::string source = files.file("source.bmp");
        EXPECT_EQ(save_bitmap(source.c_str(), picture, palette), 0);
        destroy_bitmap(picture);
        std::filesystem::create_directories(std::filesystem::path(files.file(name)).parent_path());
        // BMP files with the classic 40-byte header.
        const bool bmp = name.size() > 4 && name.compare(name.size() - 4, 4, ".bmp") == 0;
        return convert("'" + source + "'", bmp ? "BMP3:" + name : name);
    }

    ScopedSettingsFolder store;
    TempDir files;
    Look startLook{};
};

// The palette of the view-effect pictures: black, with entry 200 red and
// entry 132 holding the signature (6-bit units).
void viewEffectPalette(PALETTE palette, RGB entry132 = {30, 4, 2, 0})
{
    for (int i = 0; i < PAL_SIZE; i++)
        palette[i] = RGB{0, 0, 0, 0};
    palette[200] = RGB{63, 0, 0, 0};
    palette[132] = entry132;
}

TEST_F(ImageTest, PicturesAreFittedIntoTheCanvasKeepingTheirSide)
{
    struct Case {
        int w, h;
        Rect fitted;
    };
    const Case cases[] = {
        {640, 480, wholeCanvas},          // one to one
        {800, 600, wholeCanvas},          // full screen
        {320, 200, {0, 140, 639, 339}},   // full width at its own height
        {300, 400, {170, 0, 469, 479}},   // full height at its own width
        {500, 500, {80, 0, 559, 479}},    // square: 480 x 480
        {200, 1000, {220, 0, 419, 479}},  // taller than the canvas
        {1000, 100, {0, 190, 639, 289}},  // wider than the canvas
    };
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        load(convert("-size " + size + " xc:white", size + ".png"));
        EXPECT_TRUE(canvasIs(c.fitted, 127, 0)) << size;
        EXPECT_TRUE(clipOf(canvas) == wholeCanvas) << size;
    }
}

TEST_F(ImageTest, ViewEffectPicturesAreFittedWithTheirIndices)
{
    PALETTE palette;
    viewEffectPalette(palette);
    load(indexedPicture("small_vieweffect.pcx", palette, 200, 200, 320, 240));
    EXPECT_EQ(paletteNumber, 0);
    EXPECT_TRUE(canvasIs({0, 120, 639, 359}, 200, 0));
}

// A 640 x 480 picture of 256 colours: red steps along x, green along y, blue in blocks.
std::string writePatternPpm(const std::string& path)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n640 480\n255\n";
    for (int y = 0; y < canvasHeight; y++)
        for (int x = 0; x < canvasWidth; x++) {
            const char rgb[3] = {char(x % 8 * 36), char(y % 8 * 36), char((x / 8 + y / 8) % 4 * 85)};
            out.write(rgb, 3);
        }
    return path;
}

TEST_F(ImageTest, EveryPixelBecomesItsGreyIndexOneToOne)
{
    struct Case {
        const char* name;  // with ImageMagick's format prefix
        const char* options;
        bool indexed;  // colours go through a 6-bit palette
    };
    const Case cases[] = {
        {"PNG24:rgb.png", "", false},  {"BMP3:rgb.bmp", "-type TrueColor", false},
        {"rgb.pcx", "-type TrueColor", false}, {"PNG8:indexed.png", "", true},
        {"BMP3:indexed.bmp", "-type Palette", true}, {"indexed.pcx", "-type Palette", true},
        {"rgb-v5.bmp", "-type TrueColor", false}, {"indexed-v5.bmp", "-type Palette", true},
    };
    const std::string ppm = writePatternPpm(files.file("pattern.ppm"));
    for (const Case& c : cases) {
        load(convert("'" + ppm + "'", c.name, c.options));
        ASSERT_EQ(bitmap_color_depth(canvas), 8) << c.name;
        int misses = 0;
        for (int y = 0; y < canvasHeight; y++)
            for (int x = 0; x < canvasWidth; x++) {
                int rgb[3] = {x % 8 * 36, y % 8 * 36, (x / 8 + y / 8) % 4 * 85};
                if (c.indexed)
                    for (int& v : rgb)
                        v = _rgb_scale_6[v / 4];
                const int grey = std::max((rgb[0] + rgb[1] + rgb[2]) / 6, 1);
                if (canvas->line[y][x] != grey && misses++ < 3)
                    ADD_FAILURE() << c.name << " at " << x << "," << y << ": " << int(canvas->line[y][x])
                                  << " not " << grey;
            }
        EXPECT_EQ(misses, 0) << c.name;
    }
}

TEST_F(ImageTest, WhiteIs127AndBlackIsOne)
{
    const char* const names[] = {"PNG24:wb.png", "BMP3:wb.bmp", "wb.bmp", "wb.pcx", "PNG8:wb8.png", "wb.gif"};
    for (const char* name : names) {
        load(convert("-size 320x480 xc:white -size 320x480 xc:black +append", name));
        EXPECT_TRUE(canvasIs({0, 0, 319, 479}, 127, 1)) << name;
    }
}

TEST_F(ImageTest, ViewEffectImagesBySignatureOrName)
{
    struct Case {
        const char* name;
        int corner;  // index at (0, 0)
        RGB entry132;
        bool viewEffect;
    };
    const Case cases[] = {
        {"signed.bmp", 132, {30, 4, 2, 0}, true},
        {"signed-dark.bmp", 132, {0, 0, 0, 0}, true},
        {"red-31.bmp", 132, {31, 4, 2, 0}, false},
        {"green-5.bmp", 132, {30, 5, 2, 0}, false},
        {"blue-3.bmp", 132, {30, 4, 3, 0}, false},
        {"corner-131.bmp", 131, {30, 4, 2, 0}, false},
        {"named_vieweffect.bmp", 7, {63, 63, 63, 0}, true},
        {"set_vieweffect/any.pcx", 7, {63, 63, 63, 0}, true},
        {"named_ViewEffect.bmp", 7, {63, 63, 63, 0}, false},
    };
    for (const Case& c : cases) {
        PALETTE palette;
        viewEffectPalette(palette, c.entry132);
        setLook(oddLook);
        load(indexedPicture(c.name, palette, c.corner));
        if (c.viewEffect) {
            // Its own indices, and its own palette outside the colour cycle.
            EXPECT_EQ(paletteNumber, 0) << c.name;
            EXPECT_EQ(canvas->line[0][0], c.corner) << c.name;
            EXPECT_EQ(canvas->line[479][639], 200) << c.name;
            EXPECT_EQ(paintPalette[200].r, 63) << c.name;
            EXPECT_EQ(paintPalette[200].g, 0) << c.name;
        } else {
            // Grey indices under palette 1; red is 255 / 6.
            EXPECT_EQ(paletteNumber, 1) << c.name;
            EXPECT_EQ(canvas->line[479][639], 42) << c.name;
        }
    }
}

TEST_F(ImageTest, ANamedPictureThatIsNotIndexedIsAnOrdinaryImage)
{
    // A GIF comes at the screen's colour depth, 32 bits here.
    for (const char* name : {"PNG24:true_vieweffect.png", "BMP3:true_vieweffect.bmp", "true_vieweffect.gif"}) {
        setLook(oddLook);
        load(convert("-size 640x480 xc:white", name, "-type TrueColor"));
        EXPECT_TRUE(canvasIs(wholeCanvas, 127, 0)) << name;
        expectLook(plainLook, name);
    }
}

TEST_F(ImageTest, EachParameterEntrySetsItsField)
{
    struct Case {
        int entry;
        RGB value;
        const char* field;
        std::function<double()> read;
        double expected;
    };
    const auto f = [](const float& field) { return [&field] { return double(field); }; };
    const auto i = [](const int32_t& field) { return [&field] { return double(field); }; };
    const Case cases[] = {
        {132, {0, 3, 2, 0}, "cycleRepeat", i(cycleRepeat), 3},
        {132, {0, 3, 2, 0}, "stripeMode", i(stripeMode), 2},
        {132, {63, 40, 63, 0}, "cycleRepeat", i(cycleRepeat), 40},
        {133, {1, 10, 1, 0}, "invertPalette", i(invertPalette), 1},
        {133, {1, 10, 1, 0}, "hueAngle", f(hueAngle), 60.0},
        {133, {1, 10, 1, 0}, "cycleDirection", i(cycleDirection), 1},
        {133, {0, 0, 5, 0}, "cycleDirection", i(cycleDirection), 5},
        {134, {8, 1, 9, 0}, "saturationShift", f(saturationShift), -0.25},
        {134, {8, 2, 9, 0}, "saturationShift", f(saturationShift), 0.25},
        {134, {0, 1, 0, 0}, "saturationShift", f(saturationShift), 0.0},
        {135, {63, 1, 0, 0}, "brightnessShift", f(brightnessShift), -1.96875},
        {135, {16, 0, 0, 0}, "brightnessShift", f(brightnessShift), 0.5},
        {136, {4, 1, 0, 0}, "hueSpeed", f(hueSpeed), -1.0},
        {136, {63, 0, 0, 0}, "hueSpeed", f(hueSpeed), 15.75},
        {137, {5, 1, 0, 0}, "paletteContrast", i(paletteContrast), -5},
        {137, {63, 3, 0, 0}, "paletteContrast", i(paletteContrast), 63},
    };
    for (const Case& c : cases) {
        PALETTE palette;
        viewEffectPalette(palette);
        palette[c.entry] = c.value;
        setLook(oddLook);
        load(indexedPicture("params_vieweffect.pcx", palette, 132));
        EXPECT_EQ(c.read(), c.expected) << "entry " << c.entry << " " << c.field;
        EXPECT_EQ(effectNumber, oddLook.effectNumber) << "entry " << c.entry;
    }
}

TEST_F(ImageTest, AZeroMagnitudeIsPositiveZero)
{
    PALETTE palette;
    viewEffectPalette(palette);
    for (int entry = 134; entry <= 137; entry++)
        palette[entry] = RGB{0, 1, 0, 0};
    setLook(oddLook);
    load(indexedPicture("zero_vieweffect.pcx", palette, 132));
    for (float v : {saturationShift, brightnessShift, hueSpeed})
        EXPECT_FALSE(std::signbit(v));
    EXPECT_EQ(paletteContrast, 0);
}

TEST_F(ImageTest, AReloadLeavesTheParametersAlone)
{
    PALETTE palette;
    viewEffectPalette(palette);
    palette[133] = RGB{1, 10, 1, 0};
    palette[137] = RGB{5, 1, 0, 0};
    const std::string viewEffect = indexedPicture("signed.bmp", palette, 132);
    const std::string ordinary = convert("-size 320x200 xc:white", "ordinary.png");

    load(viewEffect);
    EXPECT_EQ(paletteContrast, -5);
    Look reloaded = oddLook;
    reloaded.paletteNumber = 0;  // a view-effect image keeps its own palette
    setLook(oddLook);
    load(viewEffect, 0);
    expectLook(reloaded, "view-effect reload");

    setLook(oddLook);
    load(ordinary, 0);
    expectLook(oddLook, "ordinary reload");
    EXPECT_TRUE(canvasIs({0, 140, 639, 339}, 127, 0));

    load(ordinary, 1);
    expectLook(plainLook, "ordinary first load");
}

// A loader that writes a palette and then gives up, as a loader may on a file cut short.
BITMAP* scribbleAndFail(const char*, RGB* palette)
{
    for (int i = 0; i < PAL_SIZE; i++)
        palette[i] = RGB{63, 0, 63, 0};
    return nullptr;
}

// What pictureRefusedHook was told, "path: reason" each.
std::vector<std::string> refusals;

TEST_F(ImageTest, AFileThatDoesNotLoadGivesAnEmptyCanvasAndChangesNothingElse)
{
    register_bitmap_file_type("scribble", scribbleAndFail, nullptr);
    std::ofstream(files.file("half-read.scribble")) << "whatever";
    std::filesystem::create_directory(files.file("folder.png"));
    std::ofstream(files.file("garbage.png")) << "not a picture at all";
    std::ofstream(files.file("garbage.bmp")) << "BM and then nothing much";
    std::ofstream(files.file("garbage.pcx")) << "\x0a\x05\x01\x08 not a picture";
    std::ofstream(files.file("empty.bmp"));
    convert("-size 8x8 xc:white", "PNG24:no-extension");
    // Their palettes come before the pixels: a loader may have written one when it fails.
    for (const char* name : {"truncated.png", "truncated.gif", "truncated.jpg"}) {
        const std::string whole = readFile(convert("-size 64x64 plasma:fractal -colors 200", name));
        std::ofstream(files.file(name), std::ios::binary) << whole.substr(0, whole.size() / 2);
    }
    // Each with the reason logged for it; a loader of someone else's gives none
    // of its own (the wrapper cannot tell it from no loader), so any will do.
    const struct {
        std::string path;
        std::string reason;
    } cases[] = {
        {files.file("missing.png"), "cannot open the file"},
        {files.file("folder.png"), "cannot read the file"},
        {files.file("garbage.png"), "PNG: not a PNG file"},
        {files.file("garbage.bmp"), "BMP: info header of 1852401780 bytes not supported"},
        {files.file("garbage.pcx"), "PCX: file ends inside the header"},
        {files.file("empty.bmp"), "empty file"},
        {files.file("no-extension"), "no extension to choose a loader by"},
        {files.file("truncated.png"), "PNG: file ends early"},
        {files.file("truncated.gif"), "GIF: file ends inside image data"},
        {files.file("truncated.jpg"), "JPEG: premature end of JPEG file"},
        {files.file("half-read.scribble"), ""},
        {files.file(std::string(5000, 'x') + ".png"), "cannot open the file"},
    };
    for (const auto& [path, reason] : cases) {
        const std::string label = path.substr(0, 80);
        for (int y = 0; y < canvasHeight; y++)
            std::memset(canvas->line[y], 9, canvasWidth);
        paintPalette[200] = RGB{1, 2, 3, 0};
        PALETTE before;
        std::memcpy(before, paintPalette, sizeof before);
        setLook(oddLook);
        clearSystemLog();
        refusals.clear();
        pictureRefusedHook = [](const std::string& refused, const char* why) { refusals.push_back(refused + ": " + why); };
        load(path);
        pictureRefusedHook = nullptr;
        const std::vector<std::string> logged = systemLogLines();
        ASSERT_EQ(logged.size(), 2u) << label;
        EXPECT_EQ(logged[0], "stale 1");  // the path handed in, before the settings are read again
        const std::string prefix = path + ": ";
        if (reason.empty()) {
            EXPECT_GT(logged[1].size(), prefix.size()) << label;
            EXPECT_EQ(logged[1].substr(0, prefix.size()), prefix) << label;
        } else {
            EXPECT_EQ(logged[1], prefix + reason) << label;
        }
        // The runs hear of it as the log does.
        EXPECT_EQ(refusals, std::vector<std::string>{logged[1]}) << label;
        EXPECT_TRUE(canvasIs(wholeCanvas, 0, 0)) << label;
        EXPECT_TRUE(clipOf(canvas) == wholeCanvas) << label;
        EXPECT_EQ(std::memcmp(before, paintPalette, sizeof before), 0) << label;
        expectLook(oddLook, label);
    }
}

TEST_F(ImageTest, APictureThatLoadsLogsOnlyThePathHandedIn)
{
    const std::string path = convert("-size 8x8 xc:white", "white.png");
    clearSystemLog();
    refusals.clear();
    pictureRefusedHook = [](const std::string& refused, const char* why) { refusals.push_back(refused + ": " + why); };
    load(path);
    pictureRefusedHook = nullptr;
    EXPECT_EQ(systemLogLines(), std::vector<std::string>{"stale 1"});
    EXPECT_TRUE(refusals.empty());
}

// A 1 x 1 picture, an all-black one and a JPEG under each of its names load
// like any other; what a check of the file finds is what the load does.
TEST_F(ImageTest, SmallBlackAndJpegNamedPicturesLoad)
{
    const struct {
        const char* name;
        const char* input;
        PictureSize size;
        const char* format;
        int index;  // of the canvas's centre
    } cases[] = {
        {"dot.png", "-size 1x1 xc:white", {1, 1}, "PNG", 127},
        {"JPEG:black.jpg", "-size 64x48 xc:black", {64, 48}, "JPEG", 1},
        {"JPEG:photo.jpeg", "-size 64x48 xc:white", {64, 48}, "JPEG", 127},
        {"JPEG:PHOTO.JPE", "-size 64x48 xc:white", {64, 48}, "JPEG", 127},
        {"JPEG:Photo.JPEG", "-size 64x48 xc:black", {64, 48}, "JPEG", 1},
    };
    for (const auto& c : cases) {
        const std::string path = convert(c.input, c.name, "-quality 100");
        const PictureCheck check = checkPicture(path);
        EXPECT_TRUE(check.loads) << c.name << ": " << check.reason;
        EXPECT_EQ(check.size.width, c.size.width) << c.name;
        EXPECT_EQ(check.size.height, c.size.height) << c.name;
        EXPECT_EQ(check.format, c.format) << c.name;
        load(path);
        EXPECT_EQ(canvas->line[canvasHeight / 2][canvasWidth / 2], c.index) << c.name;
    }
}

TEST_F(ImageTest, AnEmptyPathChangesNothing)
{
    BITMAP* const startCanvas = canvas;
    canvas->line[100][100] = 77;
    setLook(oddLook);
    PALETTE before;
    std::memcpy(before, paintPalette, sizeof before);
    load("");
    EXPECT_EQ(canvas, startCanvas);
    EXPECT_EQ(canvas->line[100][100], 77);
    EXPECT_TRUE(clipOf(canvas) == (Rect{2, 2, 638, 478}));
    EXPECT_EQ(std::memcmp(before, paintPalette, sizeof before), 0);
    expectLook(oddLook, "empty path");
}

TEST_F(ImageTest, EveryLoadReadsTheChoicesAgainThroughTheHook)
{
    const std::string stored = convert("-size 640x480 xc:white", "stored.png");
    const std::string chosen = convert("-size 640x480 xc:black", "chosen.png");

    // The path handed in counts for the log line only: the store has the last word.
    imagePath = stored;
    ASSERT_TRUE(saveSettings());
    loadCanvasImage(chosen, 1);
    EXPECT_EQ(imagePath, stored);
    EXPECT_EQ(canvas->line[240][320], 127);

    // A run with a picture of its own (the render tool's --image) keeps it
    // through every reload by putting it back after each read.
    static std::string pinned;
    pinned = chosen;
    optionsReloadHook = [] {
        loadSettings();
        imagePath = pinned;
    };
    beginImagePicture();
    EXPECT_EQ(canvas->line[240][320], 1);
    loadCanvasImage(imagePath, 0);
    EXPECT_EQ(imagePath, chosen);
    EXPECT_EQ(canvas->line[240][320], 1);

    // With no hook nothing is read again: the field stands.
    optionsReloadHook = nullptr;
    imagePath = stored;
    loadCanvasImage(chosen, 0);
    EXPECT_EQ(imagePath, stored);
    EXPECT_EQ(canvas->line[240][320], 127);
}

TEST_F(ImageTest, TheImageStartLoadsBeforeTheRandomEffectIsDrawn)
{
    const std::string picture = convert("-size 640x480 xc:white", "white.png");
    for (int32_t randomEffect : {0, 1}) {
        imagePath = picture;
        randEffect = randomEffect;
        randView = 0;
        ASSERT_TRUE(saveSettings());
        effectNumber = 5;
        usePreset = 0;
        beginPicture();
        EXPECT_EQ(canvas->line[240][320], 127);
        if (randomEffect == 1) {
            EXPECT_GE(effectNumber, 1);
            EXPECT_LE(effectNumber, 8);
        } else {
            EXPECT_EQ(effectNumber, 0);  // the look reset of the first load
        }
    }
}

TEST_F(ImageTest, ARandomEffectChangeLaysThePictureAgain)
{
    imagePath = convert("-size 320x200 xc:white", "white.png");
    randPallete = drawRandShape = randView = 0;
    randEffect = 1;
    ASSERT_TRUE(saveSettings());
    loadCanvasImage(imagePath, 1);
    paletteNumber = 7;
    buildPalette();
    changePeriod = 1;
    effectChangeCount = 0;  // the change comes on the third pass
    effectRate = 3;         // the effect itself never runs
    viewNumber = 0;
    presetIndex = -1;
    for (int pass = 1; pass <= 3; pass++) {
        clear_to_color(canvas, 9);
        advanceFrame();
    }
    EXPECT_GE(effectNumber, 1);
    EXPECT_EQ(paletteNumber, 7);  // a reload keeps the palette in force
    EXPECT_TRUE(canvasIs({0, 140, 639, 339}, 127, 0));
}

// PNG files named ".counted", counted as they are decoded.
int decodes = 0;

BITMAP* countedPng(const char* path, RGB* palette)
{
    decodes++;
    return loadPng(path, palette);
}

void registerCountedPng()
{
    static const bool registered = (register_bitmap_file_type("counted", countedPng, nullptr), true);
    (void)registered;
}

// Sets the file's modification time to `age` before now.
void age(const std::string& path, std::chrono::seconds age)
{
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() - age);
}

// A reload lays the kept picture while the file stays as it was, and decodes
// it again when its path, size or modification time changed.
TEST_F(ImageTest, AReloadDecodesAgainOnlyWhenTheFileChanged)
{
    registerCountedPng();
    const std::string wide = files.file("wide.counted"), tall = files.file("tall.counted");
    std::filesystem::copy_file(convert("-size 320x200 xc:white", "wide.png"), wide);
    std::filesystem::copy_file(convert("-size 300x400 xc:white", "tall.png"), tall);
    const std::string wideBytes = readFile(wide);
    const std::chrono::hours hour{1};
    age(wide, hour);
    age(tall, hour);
    const Rect wideFit{0, 140, 639, 339}, tallFit{170, 0, 469, 479};

    const auto reload = [&](const std::string& path) {
        decodes = 0;
        clear_to_color(canvas, 9);
        load(path, 0);
        return decodes;
    };
    load(wide);
    EXPECT_EQ(reload(wide), 0) << "unchanged";
    EXPECT_TRUE(canvasIs(wideFit, 127, 0));

    age(wide, hour + std::chrono::seconds(1));
    EXPECT_EQ(reload(wide), 1) << "modification time";
    EXPECT_EQ(reload(wide), 0) << "unchanged again";

    const auto stamp = std::filesystem::last_write_time(wide);
    writeBytes(wide, readFile(tall));
    std::filesystem::last_write_time(wide, stamp);
    EXPECT_EQ(reload(wide), 1) << "size";
    EXPECT_TRUE(canvasIs(tallFit, 127, 0));

    EXPECT_EQ(reload(tall), 1) << "path";
    EXPECT_EQ(reload(tall), 0) << "path unchanged";

    // A file written just now may change again within its clock's tick: it
    // is decoded at each reload until it has stood still for a while.
    writeBytes(wide, wideBytes);
    EXPECT_EQ(reload(wide), 1) << "written just now";
    EXPECT_EQ(reload(wide), 1) << "still new";
    age(wide, hour);
    EXPECT_EQ(reload(wide), 1) << "settled";
    EXPECT_EQ(reload(wide), 0) << "settled and kept";
    EXPECT_TRUE(canvasIs(wideFit, 127, 0));

    // A file that went away is gone, whatever was kept of it.
    std::filesystem::remove(wide);
    EXPECT_EQ(reload(wide), 1) << "removed";
    EXPECT_TRUE(canvasIs(wholeCanvas, 0, 0));
}

// The engine as a reload leaves it: canvas, view buffer, paint palette, look.
struct Laid {
    std::vector<uint8_t> canvasPixels, viewPixels;
    std::vector<RGB> palette;
    Look look;
    Rect clip;
    bool operator==(const Laid& o) const
    {
        return canvasPixels == o.canvasPixels && viewPixels == o.viewPixels &&
               std::memcmp(palette.data(), o.palette.data(), sizeof(PALETTE)) == 0 &&
               std::memcmp(&look, &o.look, sizeof look) == 0 && clip == o.clip;
    }
};

std::vector<uint8_t> pixelsOf(BITMAP* bmp)
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < bmp->h; y++)
        pixels.insert(pixels.end(), bmp->line[y], bmp->line[y] + bmp->w);
    return pixels;
}

// A reload from the kept picture leaves exactly what decoding the file again
// leaves, whatever palette, view buffer and canvas clip are in force.
TEST_F(ImageTest, AKeptPictureLaysAsADecodedOne)
{
    PALETTE signedPalette;
    viewEffectPalette(signedPalette);
    // A 16-colour BMP whose pixels also use index 200, beyond its table: its
    // grey levels come from the palette in force, so it is decoded every time.
    std::string indices;
    for (int i = 0; i < 32 * 20; i++)
        indices += char(i % 3 == 0 ? 200 : i % 16);
    writeBytes(files.file("short-table.bmp"), bmpFile(40, 32, 20, 8, 0, colourTable(16), indices));
    const std::string pictures[] = {
        indexedPicture("signed.bmp", signedPalette, 132),
        indexedPicture("named_vieweffect.pcx", signedPalette, 7, 200, 320, 240),
        indexedPicture("ordinary.pcx", signedPalette, 5, 200, 640, 480),
        convert("-size 64x48 plasma:fractal -colors 40", "PNG8:indexed.png"),
        convert("-size 640x480 gradient:red-blue", "true.png"),
        convert("-size 100x300 gradient:white-black", "true.jpg"),
        files.file("short-table.bmp"),
    };
    for (const std::string& path : pictures) {
        SCOPED_TRACE(path);
        // From a fresh engine: the first load, another palette in force, a
        // reload; the file's time changed before the reload when `decode`.
        const auto reloadUnder = [&](int palette, bool decode) {
            stopEngine();
            EXPECT_TRUE(startEngine());
            age(path, std::chrono::hours(1));
            load(path);
            paletteNumber = palette;
            buildPalette();
            clear_to_color(viewBuffer, 33);
            set_clip_rect(canvas, 2, 2, 637, 477);
            if (decode)
                age(path, std::chrono::hours(2));
            load(path, 0);
            return Laid{pixelsOf(canvas), pixelsOf(viewBuffer), std::vector<RGB>(paintPalette, paintPalette + PAL_SIZE),
                        currentLook(), clipOf(canvas)};
        };
        for (int palette : {7, 12}) {
            const Laid kept = reloadUnder(palette, false);
            const Laid decoded = reloadUnder(palette, true);
            EXPECT_TRUE(kept == decoded) << "under palette " << palette;
        }
    }
}

using ImageRenderTest = RenderFieldsTest;

TEST_F(ImageRenderTest, TheRenderToolStartsFromTheImageSilently)
{
    const std::string picture = out.file("half.bmp");
    ASSERT_EQ(runCommand("convert -size 320x480 xc:white -size 320x480 xc:black +append BMP3:'" + picture + "'"), 0);
    ASSERT_EQ(render("--image '" + picture + "' --frames 0 --canvas " + out.file("c.pgm") + " > " +
                     out.file("stdout")),
              0);
    EXPECT_EQ(readFile(out.file("stderr")), "");
    EXPECT_EQ(readFile(out.file("stdout")), "");
    const std::string pgm = readFile(out.file("c.pgm"));
    const std::string header = "P5\n640 480\n255\n";
    ASSERT_EQ(pgm.size(), header.size() + 640 * 480);
    EXPECT_EQ(uint8_t(pgm[header.size() + 240 * 640 + 100]), 127);
    EXPECT_EQ(uint8_t(pgm[header.size() + 240 * 640 + 500]), 1);
}

}  // namespace
