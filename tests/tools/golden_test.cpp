// Golden pictures: hashes of what the render tool makes from a seed, for every
// preset, every effect and view alone and the two kinds of image start, run
// past a palette change, an effect and view change with its image reload and a
// preset step. Any change to a picture or a state shows here.
//
// After a deliberate change of pictures, rewrite the table with
//   MARBLEFLOW_GOLDEN_UPDATE=1 build/marbleflow-tests --gtest_filter='Golden*'
#include "tests/support/case_name.h"
#include "tests/support/engine_fixture.h"
#include "vector/vector.h"

#include <allegro.h>
#include <loadpng.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace {

const char* const goldenTable = TEST_SOURCE_DIR "/tools/golden_hashes.txt";

// Long enough for the palette change (pass 700), the effect and view change
// with its reload (1050) and a preset step (1200 for the shortest presets).
constexpr int goldenPasses = 1400;

// Everything random held still, with seed picture 1 in the canvas: one effect
// or view alone.
const std::string stillCanvas = "--set canvasSeedPicture=1 --set randEffect=0 --set randPallete=0 "
                                "--set randView=0 --set drawRandShape=0 --set effectRate=0 ";

struct GoldenCase {
    std::string name;
    std::string arguments;
};

std::vector<GoldenCase> goldenCases()
{
    std::vector<GoldenCase> cases;
    for (int k = 0; k <= 10; k++)
        cases.push_back({"Preset" + std::to_string(k), "--preset " + std::to_string(k)});
    for (int e = 1; e <= 8; e++)
        cases.push_back({"Effect" + std::to_string(e), stillCanvas + "--set effectNumber=" + std::to_string(e)});
    for (int v = 1; v <= 4; v++)
        cases.push_back({"View" + std::to_string(v),
                         stillCanvas + "--set effectNumber=0 --set viewNumber=" + std::to_string(v)});
    // The ripple over the last frame: the canvas laid over it, its empty pixels left out.
    cases.push_back({"View3Trails", stillCanvas + "--set effectNumber=0 --set viewNumber=3 --set viewBackground=1"});
    cases.push_back({"GreyImage", "--image picture.bmp"});
    cases.push_back({"ViewEffectImage", "--image picture_vieweffect.bmp"});
    // A random effect change every 300 passes, each reloading the picture, and a
    // palette change every 200 between them: every kind of picture, every format,
    // the one that needs no fit and, beyond twice the canvas each way, the
    // formats that stream into a reduced picture.
    const std::string reloads = " --set changePeriod=100";
    const char* const reloaded[][2] = {
        {"GreyBmpReloads", "picture.bmp"},           {"ViewEffectBmpReloads", "picture_vieweffect.bmp"},
        {"GreyJpegReloads", "picture.jpg"},          {"GreyIndexedPngReloads", "indexed.png"},
        {"GreyGifReloads", "picture.gif"},           {"ViewEffectPcxReloads", "picture_vieweffect.pcx"},
        {"FullSizePngReloads", "full.png"},          {"BigPngReloads", "big.png"},
        {"BigIndexedBmpReloads", "big-indexed.bmp"}, {"BigPcxReloads", "big.pcx"},
    };
    for (const auto& [name, file] : reloaded)
        cases.push_back({name, std::string("--image ") + file + reloads});
    return cases;
}

uint64_t fnv1a(const void* data, size_t size, uint64_t hash = 14695981039346656037ull)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; i++)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::string hex(uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016" PRIx64, value);
    return text;
}

// The PNG by its pixels, so that another zlib cannot change the hash.
std::string pngHash(const std::string& path)
{
    BITMAP* picture = load_png(path.c_str(), nullptr);
    if (!picture)
        return "unreadable";
    uint64_t hash = fnv1a(&picture->w, sizeof picture->w);
    hash = fnv1a(&picture->h, sizeof picture->h, hash);
    for (int y = 0; y < picture->h; y++)
        for (int x = 0; x < picture->w; x++) {
            const int c = getpixel(picture, x, y);
            const uint8_t rgb[3] = {uint8_t(getr(c)), uint8_t(getg(c)), uint8_t(getb(c))};
            hash = fnv1a(rgb, 3, hash);
        }
    destroy_bitmap(picture);
    return hex(hash);
}

std::string fileHash(const std::string& path)
{
    const std::string bytes = readFile(path);
    return bytes.empty() ? "missing" : hex(fnv1a(bytes.data(), bytes.size()));
}

// The library's writer for the extension of path; loadpng's for PNG.
void savePicture(const std::string& path, BITMAP* picture, const RGB* palette)
{
    const bool png = path.size() > 4 && path.compare(path.size() - 4, 4, ".png") == 0;
    ASSERT_EQ(png ? save_png(path.c_str(), picture, palette) : save_bitmap(path.c_str(), picture, palette), 0) << path;
}

// A colour picture (rings of changing hue on a gradient), 400 x 300 unless
// told otherwise, to be made grey; saved by the library's writer the extension
// names (a PPM by hand).
void writeColourPicture(const std::string& path, int w = 400, int h = 300)
{
    BITMAP* picture = create_bitmap_ex(24, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const int dx = x - w * 17 / 40, dy = y - h * 8 / 15;
            const int ring = (dx * dx + dy * dy) / (w * h / 400);
            putpixel(picture, x, y,
                     makecol24((ring * 37) & 255, (x * 255) / (w - 1), (y * 255 / (h - 1)) ^ (ring & 64)));
        }
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".ppm") == 0) {
        std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const int c = getpixel(picture, x, y);
                ppm += {char(getr24(c)), char(getg24(c)), char(getb24(c))};
            }
        FILE* out = std::fopen(path.c_str(), "wb");
        std::fwrite(ppm.data(), 1, ppm.size(), out);
        std::fclose(out);
    } else {
        savePicture(path, picture, nullptr);
    }
    destroy_bitmap(picture);
}

// An 8-bit picture of w x h whose palette is a ramp of colours, not a view-effect image.
void writeIndexedPicture(const std::string& path, int w, int h)
{
    PALETTE palette;
    for (int i = 0; i < 256; i++)
        palette[i] = RGB{uint8_t(i / 4), uint8_t((i * 7) & 63), uint8_t(63 - i / 4), 0};
    BITMAP* picture = create_bitmap_ex(8, w, h);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            picture->line[y][x] = uint8_t((x * 3 + y * 5 + (x * y) / 97) & 255);
    savePicture(path, picture, palette);
    destroy_bitmap(picture);
}

// An 8-bit picture with its own palette whose entries 132..137 carry palette
// animation parameters: cycle repeat 3, stripes 1, hue 60 degrees, direction 1,
// saturation +0.25, brightness -0.125, hue speed 0.5, contrast 3.
void writeViewEffectPicture(const std::string& path)
{
    PALETTE palette = {};
    for (int i = 1; i < 256; i++)
        palette[i] = RGB{uint8_t((i * 3) & 63), uint8_t((i * 5) & 63), uint8_t((255 - i) & 63), 0};
    palette[132] = RGB{0, 3, 1, 0};
    palette[133] = RGB{0, 10, 1, 0};
    palette[134] = RGB{8, 0, 0, 0};
    palette[135] = RGB{4, 1, 0, 0};
    palette[136] = RGB{2, 0, 0, 0};
    palette[137] = RGB{3, 0, 0, 0};
    BITMAP* picture = create_bitmap_ex(8, 320, 240);
    for (int y = 0; y < 240; y++)
        for (int x = 0; x < 320; x++) {
            const int dx = x - 160, dy = y - 120;
            picture->line[y][x] = uint8_t(1 + ((dx * dx + dy * dy) / 40 + x / 16) % 128);
        }
    savePicture(path, picture, palette);
    destroy_bitmap(picture);
}

// "name seed png canvas state" per line.
std::map<std::string, std::string> readTable()
{
    std::map<std::string, std::string> table;
    std::istringstream lines(readFile(goldenTable));
    std::string line;
    while (std::getline(lines, line)) {
        const size_t second = line.find(' ', line.find(' ') + 1);
        if (!line.empty() && line[0] != '#' && second != std::string::npos)
            table[line.substr(0, second)] = line.substr(second + 1);
    }
    return table;
}

bool updating()
{
    const char* update = std::getenv("MARBLEFLOW_GOLDEN_UPDATE");
    return update && *update;
}

// The pictures a case's arguments name, written into `dir`.
class GoldenFiles {
protected:
    void writeFiles(const std::string& arguments)
    {
        writeColourPicture(dir.file("picture.bmp"));
        writeViewEffectPicture(dir.file("picture_vieweffect.bmp"));
        const auto wants = [&](const char* file) { return arguments.find(file) != std::string::npos; };
        if (wants("picture.jpg")) {
            writeColourPicture(dir.file("picture.ppm"));
            ASSERT_EQ(runCommand("cjpeg -quality 90 '" + dir.file("picture.ppm") + "' > '" + dir.file("picture.jpg") +
                                 "'"),
                      0);
        }
        if (wants("picture.gif")) {
            ASSERT_EQ(runCommand("convert '" + dir.file("picture.bmp") + "' '" + dir.file("picture.gif") + "'"), 0);
        }
        if (wants("indexed.png"))
            writeIndexedPicture(dir.file("indexed.png"), 300, 200);
        if (wants("picture_vieweffect.pcx"))
            writeViewEffectPicture(dir.file("picture_vieweffect.pcx"));
        if (wants("full.png"))
            writeColourPicture(dir.file("full.png"), 640, 480);
        if (wants("big.png"))
            writeColourPicture(dir.file("big.png"), 1500, 1100);
        if (wants("big-indexed.bmp"))
            writeIndexedPicture(dir.file("big-indexed.bmp"), 1700, 1000);
        if (wants("big.pcx"))
            writeColourPicture(dir.file("big.pcx"), 1300, 1500);
        // Files an hour old, as a chosen picture is: a reload lays the kept picture.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::last_write_time(entry.path(),
                                             std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // The three hashes of one run, "" when the tool failed.
    std::string hashes(int seed, const std::string& arguments)
    {
        // Relative paths, so that imagePath in the state is the same in every folder.
        const int status = runCommand("cd '" + dir.path() + "' && XDG_CONFIG_HOME='" + dir.path() + "' '" RENDER_TOOL
                                      "' --seed " + std::to_string(seed) + " --frames " +
                                      std::to_string(goldenPasses) + " " + arguments +
                                      " --png out.png --canvas out.pgm --state out.json 2>stderr");
        EXPECT_EQ(status, 0) << readFile(dir.file("stderr"));
        if (status != 0)
            return "";
        return pngHash(dir.file("out.png")) + " " + fileHash(dir.file("out.pgm")) + " " +
               fileHash(dir.file("out.json"));
    }
    TempDir dir;
};

class GoldenTest : public testing::TestWithParam<GoldenCase>, protected GoldenFiles {
protected:
    void SetUp() override { writeFiles(GetParam().arguments); }
};

TEST_P(GoldenTest, PicturesAndStateStayTheSame)
{
    const std::map<std::string, std::string> table = readTable();
    std::string update;
    for (int seed = 1; seed <= 3; seed++) {
        const std::string key = GetParam().name + " " + std::to_string(seed);
        const std::string actual = hashes(seed, GetParam().arguments);
        update += key + " " + actual + "\n";
        if (updating())
            continue;
        const auto expected = table.find(key);
        ASSERT_NE(expected, table.end()) << "no golden line for " << key;
        EXPECT_EQ(actual, expected->second) << key << " (png canvas state)";
    }
    if (updating()) {
        // Each case rewrites its own lines, whatever order the cases run in.
        static std::mutex fileLock;
        std::lock_guard<std::mutex> guard(fileLock);
        std::map<std::string, std::string> rows = readTable();
        std::istringstream lines(update);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t second = line.find(' ', line.find(' ') + 1);
            rows[line.substr(0, second)] = line.substr(second + 1);
        }
        FILE* out = std::fopen(goldenTable, "w");
        ASSERT_NE(out, nullptr);
        std::fputs("# case seed: png pixels, canvas PGM, state JSON (FNV-1a 64); see golden_test.cpp\n", out);
        for (const auto& [key, value] : rows)
            std::fprintf(out, "%s %s\n", key.c_str(), value.c_str());
        std::fclose(out);
    }
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenTest, testing::ValuesIn(goldenCases()), CaseName());

// The cases that reach every vector routine (the relief in every projection
// and on the cylinder, the mirror, life, soften, and every case the lookup of
// presentFrame) again on each other target this processor runs (the tool
// takes its best by default) and on the painters' scalar loops: the same
// pictures on every path. The first seed only, to keep the suite's time in bounds.
struct TargetCase {
    std::string name;
    GoldenCase golden;
    std::string target;
};

std::vector<TargetCase> targetCases()
{
    std::vector<std::string> targets = runnableVectorTargets();
    targets.erase(targets.begin());  // the best: the cases above
    std::vector<TargetCase> cases;
    const auto reachesVectorCode = [](const std::string& name) {
        return name.compare(0, 6, "Preset") == 0 || name == "Effect5" || name == "Effect6" || name == "View4";
    };
    for (const std::string& target : targets)
        for (const GoldenCase& golden : goldenCases())
            if (reachesVectorCode(golden.name))
                cases.push_back({golden.name + "_" + target, golden, target});
    return cases;
}

class GoldenOnTargetTest : public testing::TestWithParam<TargetCase>, protected GoldenFiles {
protected:
    void SetUp() override
    {
        // The sanitizer build compares every target with the scalar loops in
        // process (tests/vector); fourteen hundred passes a case would take it hours.
        if (programTimeScale > 1)
            GTEST_SKIP() << "plain build only";
        writeFiles(GetParam().golden.arguments);
    }
};

TEST_P(GoldenOnTargetTest, PicturesAreTheSameOnEveryPath)
{
    const TargetCase& c = GetParam();
    const std::string key = c.golden.name + " 1";
    const std::map<std::string, std::string> table = readTable();
    const auto expected = table.find(key);
    ASSERT_NE(expected, table.end()) << "no golden line for " << key;
    EXPECT_EQ(hashes(1, c.golden.arguments + " --simd " + c.target), expected->second)
        << key << " on " << c.target << " (png canvas state)";
}

INSTANTIATE_TEST_SUITE_P(Golden, GoldenOnTargetTest, testing::ValuesIn(targetCases()), CaseName());

}  // namespace
