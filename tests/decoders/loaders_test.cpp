#include "decoders/image_file.h"
#include "decoders/loaders.h"
#include "tests/decoders/image_files.h"

#include <filesystem>

namespace {

const Picture picture = scatterPicture(9, 6, 7, 1);

// The regression corpus: what fuzzing and review found, and files taking distinct paths.
const std::filesystem::path corpus = std::filesystem::path(TEST_SOURCE_DIR) / "decoders" / "corpus";

class LoadersTest : public testing::Test {
protected:
    void SetUp() override
    {
        registerImageLoaders();
        writePpm(dir.file("picture.ppm"), picture);
    }

    // The test picture in every format load_bitmap reads, as real encoders write it.
    std::vector<std::string> encodeEveryFormat()
    {
        const std::string in = "'" + dir.file("picture.ppm") + "' ";
        const std::string out = "'" + dir.path() + "/picture.";
        const bool ok = runCommand("convert " + in + "+dither -colors 256 " + out + "gif' && convert " + in + out +
                                   "png' && cjpeg " + in + "> " + out + "jpg' && convert " + in + "BMP3:" + out +
                                   "bmp' && convert " + in + out + "pcx'") == 0;
        EXPECT_TRUE(ok);
        return {"gif", "png", "jpg", "bmp", "pcx"};
    }

    TempDir dir;
};

// The picture reaches load_bitmap whole through every extension, and the
// encoders' files are what the other tests' rely on.
TEST_F(LoadersTest, EveryFormatLoadsThroughLoadBitmap)
{
    for (const std::string& ext : encodeEveryFormat()) {
        BITMAP* bmp = loadAsIs(dir.file("picture." + ext));
        ASSERT_NE(bmp, nullptr) << ext;
        EXPECT_EQ(bmp->w, 9) << ext;
        EXPECT_EQ(bmp->h, 6) << ext;
        destroy_bitmap(bmp);
    }
}

// What a user might pick by mistake: a clean null, no crash, no wait.
TEST_F(LoadersTest, HostileFilesFailCleanly)
{
    const std::vector<std::string> formats = encodeEveryFormat();
    for (const std::string& ext : formats) {
        const std::string bytes = readFile(dir.file("picture." + ext));
        for (size_t cut : {size_t(0), size_t(1), size_t(7), size_t(13)}) {
            writeBytes(dir.file("cut." + ext), bytes.substr(0, cut));
            EXPECT_EQ(loadAsIs(dir.file("cut." + ext)), nullptr) << ext << " cut at " << cut;
        }
        for (size_t cut : {bytes.size() / 2, bytes.size() - 1}) {
            writeBytes(dir.file("cut." + ext), bytes.substr(0, cut));
            if (BITMAP* bmp = loadAsIs(dir.file("cut." + ext)))
                destroy_bitmap(bmp);
        }

        // The same bytes under every other name.
        for (const std::string& other : formats) {
            if (other == ext)
                continue;
            writeBytes(dir.file("wrong." + other), bytes);
            BITMAP* bmp = loadAsIs(dir.file("wrong." + other));
            if (other != "pcx") {  // the PCX header has no signature
                EXPECT_EQ(bmp, nullptr) << ext << " named ." << other;
            }
            if (bmp)
                destroy_bitmap(bmp);
        }

        std::filesystem::create_directory(dir.file("folder." + ext));
        EXPECT_EQ(loadAsIs(dir.file("folder." + ext)), nullptr) << ext;
        EXPECT_EQ(loadAsIs(dir.file("missing." + ext)), nullptr) << ext;
    }
    EXPECT_EQ(loadAsIs(dir.file("picture.ppm")), nullptr);
    EXPECT_EQ(loadAsIs(dir.path() + "/noextension"), nullptr);
}

// Sizes whose byte count wraps in the library's bitmap creation: the library's
// loaders would write far outside the bitmap they got.
TEST_F(LoadersTest, AbsurdSizesAreRefused)
{
    // 65536 x 21846 at 3 bytes a pixel wraps to 128 KiB; loadpng alone crashes on it.
    EXPECT_EQ(loadAsIs((corpus / "png-size-wraps.png").string()), nullptr);

    std::string pcx(128, '\0');
    pcx[0] = 10;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx[65] = 3;
    const auto word = [&](size_t at, int value) {
        pcx[at] = char(value & 0xFF);
        pcx[at + 1] = char(value >> 8);
    };
    const struct {
        const char* name;
        int xMax, yMax, bytesPerLine;
    } cases[] = {{"wrapping", 65534, 21845, 65534}, {"inverted", 0, 0, 2}, {"long lines", 0, 60000, 65534}};
    for (const auto& c : cases) {
        word(4, c.name == std::string("inverted") ? 5 : 0);
        word(8, c.xMax);
        word(10, c.yMax);
        word(66, c.bytesPerLine);
        writeBytes(dir.file("hostile.pcx"), pcx + std::string(64, '\xC1'));
        EXPECT_EQ(loadAsIs(dir.file("hostile.pcx")), nullptr) << c.name;
    }
}

// Every file in the regression corpus (what fuzzing found, and a few files
// that take distinct paths) loads or fails cleanly.
TEST_F(LoadersTest, RegressionCorpusLoadsOrFailsCleanly)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (entry.path().extension() == ".md")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        if (BITMAP* bmp = loadAsIs(entry.path().string()))
            destroy_bitmap(bmp);
        files++;
    }
    EXPECT_GT(files, 0);
}

// startEngine registers the loaders (ctest runs each test in a process of its own).
using LoadersEngineTest = EngineTest;

TEST_F(LoadersEngineTest, StartEngineRegistersTheLoaders)
{
    TempDir dir;
    GifImage image;
    image.width = 2;
    image.height = 1;
    image.indices = {0, 1};
    writeBytes(dir.file("engine.gif"), gifFile(2, 1, colourTable(2), {image}));
    BITMAP* bmp = loadAsIs(dir.file("engine.gif"));
    ASSERT_NE(bmp, nullptr);
    destroy_bitmap(bmp);
}

TEST_F(LoadersTest, RenderToolDecodesToPng)
{
    encodeEveryFormat();
    const auto decode = [&](const std::string& arguments) {
        return runCommand("'" RENDER_TOOL "' " + arguments + " 2>/dev/null");
    };
    ASSERT_EQ(decode("--decode '" + dir.file("picture.gif") + "' --png '" + dir.file("out.png") + "'"), 0);
    BITMAP* png = loadAsIs(dir.file("out.png"));
    ASSERT_NE(png, nullptr);
    ASSERT_EQ(png->w, 9);
    for (int y = 0; y < 6; y++)
        for (int x = 0; x < 9; x++)
            EXPECT_EQ(colourAt(png, x, y), picture.at(x, y)) << x << "," << y;
    destroy_bitmap(png);

    EXPECT_EQ(decode("--decode '" + dir.file("missing.gif") + "' --png '" + dir.file("out.png") + "'"), 1);
    EXPECT_EQ(decode("--decode '" + dir.file("picture.gif") + "'"), 2);
}

}  // namespace
