#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/jpeg.h"
#include "decoders/loaders.h"
#include "tests/decoders/image_files.h"

#include <filesystem>
#include <map>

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

// A file is read whole into one block of its size (and the byte that finds
// its end), whatever its size against the read's steps of 64 KiB: a block
// grown by doubling would hold up to twice the file at the peak.
TEST_F(LoadersTest, AFileIsReadIntoOneBlockOfItsSize)
{
    for (const size_t size : {size_t(1), size_t(65535), size_t(65536), size_t(65537), size_t(3 * 65536 + 7)}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; i++)
            bytes[i] = char((i * 131) >> 3);
        writeBytes(dir.file("whole.bin"), bytes);
        std::vector<uint8_t> read;
        ASSERT_TRUE(readImageFile(dir.file("whole.bin").c_str(), read)) << loadFailure();
        EXPECT_TRUE(std::string(read.begin(), read.end()) == bytes);
        EXPECT_EQ(read.capacity(), size + 1);
    }
    writeBytes(dir.file("empty.bin"), "");
    std::vector<uint8_t> read;
    startLoad();  // as the loaders do: a reason left by an earlier test must not stand
    EXPECT_FALSE(readImageFile(dir.file("empty.bin").c_str(), read));
    EXPECT_STREQ(loadFailure(), "empty file");
}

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

// What a user might pick by mistake: a clean refusal naming the check that
// fired, no crash, no wait.
TEST_F(LoadersTest, HostileFilesFailCleanly)
{
    const std::vector<std::string> formats = encodeEveryFormat();
    // Each format's file cut to 1, 7 and 13 bytes.
    const std::map<std::string, std::vector<std::string>> cutReasons = {
        {"gif", {"GIF: not a GIF file", "GIF: file ends inside the screen descriptor",
                 "GIF: file ends inside the global colour table"}},
        {"png", {"PNG: not a PNG file", "PNG: not a PNG file", "PNG: file ends early"}},
        {"jpg", {"JPEG: premature end of JPEG file", "JPEG: premature end of JPEG file",
                 "JPEG: premature end of JPEG file"}},
        {"bmp", {"BMP: file shorter than 18 bytes", "BMP: file shorter than 18 bytes",
                 "BMP: file shorter than 18 bytes"}},
        {"pcx", {"PCX: file ends inside the header", "PCX: file ends inside the header",
                 "PCX: file ends inside the header"}},
    };
    // What each loader says of another format's bytes (the PCX header has no signature).
    const std::map<std::string, std::string> notThisFormat = {{"gif", "GIF: not a GIF file"},
                                                              {"png", "PNG: not a PNG file"},
                                                              {"jpg", "JPEG: not a JPEG file: starts with 0x"},
                                                              {"bmp", "BMP: not a BMP file"}};
    for (const std::string& ext : formats) {
        SCOPED_TRACE(ext);
        const std::string bytes = readFile(dir.file("picture." + ext));
        const std::string cut = dir.file("cut." + ext);
        writeBytes(cut, "");
        EXPECT_EQ(refusal(cut), "empty file");
        const size_t cuts[] = {1, 7, 13};
        for (size_t i = 0; i < 3; i++) {
            writeBytes(cut, bytes.substr(0, cuts[i]));
            EXPECT_EQ(refusal(cut), cutReasons.at(ext)[i]) << "cut at " << cuts[i];
        }
        for (size_t at : {bytes.size() / 2, bytes.size() - 1}) {
            writeBytes(cut, bytes.substr(0, at));
            const std::string reason = refusal(cut);
            EXPECT_NE(reason.substr(0, 1), "(") << reason;  // loads, or is refused with a reason
        }

        // The same bytes under every other name.
        for (const auto& [other, reason] : notThisFormat) {
            if (other == ext)
                continue;
            writeBytes(dir.file("wrong." + other), bytes);
            EXPECT_EQ(refusal(dir.file("wrong." + other)).substr(0, reason.size()), reason) << "named ." << other;
        }

        std::filesystem::create_directory(dir.file("folder." + ext));
        EXPECT_EQ(refusal(dir.file("folder." + ext)), "cannot read the file");
        EXPECT_EQ(refusal(dir.file("missing." + ext)), "cannot open the file");
    }
    EXPECT_EQ(refusal(dir.file("picture.ppm")), "no loader for the extension \"ppm\"");
    EXPECT_EQ(refusal(dir.path() + "/noextension"), "no extension to choose a loader by");
}

// load_bitmap picks the loader by the extension in any case, the library's own
// TGA loader among them; a refusal there is named by the wrapper. JPEG files
// go by all three of their names.
TEST_F(LoadersTest, TheExtensionChoosesTheLoaderInAnyCase)
{
    encodeEveryFormat();
    ENCODE("convert '" + dir.file("picture.ppm") + "' '" + dir.file("picture.tga") + "'");
    writeBytes(dir.file("PICTURE.GIF"), readFile(dir.file("picture.gif")));
    for (const char* name : {"picture.jpeg", "PICTURE.JPEG", "picture.jpe", "Picture.JPE", "PICTURE.JPG"})
        writeBytes(dir.file(name), readFile(dir.file("picture.jpg")));
    writeBytes(dir.file("garbage.jpe"), "not a picture at all");
    const std::string garbage = "not a picture at all";
    for (const char* name : {"garbage.tga", "GARBAGE.TGA", "garbage.Gif"})
        writeBytes(dir.file(name), garbage);
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"picture.tga", ""},
        {"PICTURE.GIF", ""},
        {"garbage.tga", "TGA: refused by the library's loader"},
        {"GARBAGE.TGA", "TGA: refused by the library's loader"},
        {"garbage.Gif", "GIF: not a GIF file"},
        {"picture.jpeg", ""},
        {"PICTURE.JPEG", ""},
        {"picture.jpe", ""},
        {"Picture.JPE", ""},
        {"PICTURE.JPG", ""},
        {"garbage.jpe", "JPEG: not a JPEG file: starts with 0x6e 0x6f"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(refusal(dir.file(c.name)), c.reason) << c.name;
}

// The format a path's extension picks, in any case; none for others.
TEST(ImageFormatNameTest, ByTheExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.png", "PNG"},   {"a.JPG", "JPEG"},   {"a.jpeg", "JPEG"}, {"DSC.JPE", "JPEG"}, {"a.gif", "GIF"},
        {"a.Bmp", "BMP"},   {"a.pcx", "PCX"},    {"a.tga", "TGA"},   {"a.lbm", "LBM"},    {"a.tif", ""},
        {"jpeg", ""},       {"a.jpeg.txt", ""},  {"", ""},           {"/x.png/b", ""},    {"a.jpg2", ""},
    };
    for (const auto& [path, format] : cases)
        EXPECT_STREQ(imageFormatName(path), format) << path;
}

// Each load starts without a reason, and the first check that fires names the refusal.
TEST_F(LoadersTest, TheReasonIsTheLastLoadsFirst)
{
    encodeEveryFormat();
    EXPECT_EQ(refusal(dir.file("missing.gif")), "cannot open the file");
    EXPECT_EQ(refusal(dir.file("picture.gif")), "");
    EXPECT_EQ(refusal(dir.file("missing.gif")), "cannot open the file");
    BITMAP* bmp = loadJpeg(dir.file("picture.jpg").c_str(), nullptr);  // a load function on its own
    ASSERT_NE(bmp, nullptr);
    destroy_bitmap(bmp);
    EXPECT_STREQ(loadFailure(), "");

    startLoad();
    refuseLoad("GIF: first %d", 1);
    refuseLoad("GIF: second");
    EXPECT_STREQ(loadFailure(), "GIF: first 1");
    startLoad();
    EXPECT_STREQ(loadFailure(), "");
}

// libpng's and libjpeg's messages read as the other reasons.
TEST(LoadFailureTest, LibraryMessagesReadAsTheOtherReasons)
{
    const struct {
        const char* prefix;
        const char* message;
        const char* reason;
    } cases[] = {
        {"JPEG", "Not a JPEG file: starts with 0x89 0x50", "JPEG: not a JPEG file: starts with 0x89 0x50"},
        {"PNG", "Not enough image data.", "PNG: not enough image data"},
        {"PNG", "IHDR: CRC error", "PNG: IHDR: CRC error"},
        {"PNG", "incorrect header check", "PNG: incorrect header check"},
        {"PNG", "A", "PNG: A"},
        {"PNG", "", "PNG: "},
    };
    for (const auto& c : cases) {
        startLoad();
        refuseLoadWithMessage(c.prefix, c.message);
        EXPECT_STREQ(loadFailure(), c.reason) << c.message;
    }

    // A message longer than the reason holds is cut, not written past it.
    const std::string longMessage(1000, 'x');
    startLoad();
    refuseLoadWithMessage("PNG", longMessage.c_str());
    const std::string reason = loadFailure();
    EXPECT_EQ(reason.substr(0, 7), "PNG: xx");
    EXPECT_LT(reason.size(), 256u);
    EXPECT_EQ(reason.find_first_not_of('x', 5), std::string::npos);
}

// Sizes whose byte count wraps in the library's bitmap creation: the library's
// loaders would write far outside the bitmap they got.
TEST_F(LoadersTest, AbsurdSizesAreRefused)
{
    // 65536 x 21846 at 3 bytes a pixel wraps to 128 KiB; loadpng alone crashes on it.
    EXPECT_EQ(refusal((corpus / "png-size-wraps.png").string()), "PNG: width x height too large");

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
        const char* reason;
    } cases[] = {{"wrapping", 65534, 21845, 65534, "PCX: width x height too large"},
                 {"inverted", 0, 0, 2, "PCX: width or height below 1"},
                 {"long lines", 0, 60000, 65534, "PCX: bytes per line x planes x height too large"}};
    for (const auto& c : cases) {
        word(4, c.name == std::string("inverted") ? 5 : 0);
        word(8, c.xMax);
        word(10, c.yMax);
        word(66, c.bytesPerLine);
        writeBytes(dir.file("hostile.pcx"), pcx + std::string(64, '\xC1'));
        EXPECT_EQ(refusal(dir.file("hostile.pcx")), c.reason) << c.name;
    }

    // The header's depth and planes, each its own check.
    pcx[3] = 4;
    writeBytes(dir.file("depth.pcx"), pcx);
    EXPECT_EQ(refusal(dir.file("depth.pcx")), "PCX: 4 bits per plane not supported");
    pcx[3] = 8;
    pcx[65] = 4;
    writeBytes(dir.file("planes.pcx"), pcx);
    EXPECT_EQ(refusal(dir.file("planes.pcx")), "PCX: 4 colour planes not supported");
}

// Every file in the regression corpus (what fuzzing found, and a few files
// that take distinct paths) loads or is refused for its reason, in the tests
// and through the render tool, which says why on standard error.
TEST_F(LoadersTest, RegressionCorpusGivesEachFileItsReason)
{
    const std::map<std::string, std::string> reasons = {
        {"bmp-os2-size-wraps.bmp", "BMP: width x height too large"},
        {"bmp-os2.bmp", ""},
        {"bmp-pixels-beyond-end.bmp", "BMP: pixels start beyond the end of the file"},
        {"bmp-rle4.bmp", ""},
        {"bmp-v5-rgb565.bmp", ""},
        {"gif-disposal-transparency-loop.gif", ""},
        {"gif-interlaced.gif", ""},
        {"jpg-cmyk.jpg", "JPEG: 4 colour components not supported"},
        {"jpg-progressive.jpg", ""},
        {"pcx-palette.pcx", ""},
        {"pcx-size-wraps.pcx", "PCX: width x height too large"},
        {"png-fails-after-bitmap.png", "PNG: file ends early"},
        {"png-huge-text-chunk.png", "PNG: chunk other than image data longer than 8000000 bytes"},
        {"png-interlaced.png", ""},
        {"png-size-wraps.png", "PNG: width x height too large"},
        {"rle8-delta-above-top.bmp", ""},
        {"rle8-ends-early.bmp", ""},
        {"rle8-runs-beyond-width.bmp", ""},
    };
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".md")
            continue;
        SCOPED_TRACE(name);
        files++;
        const auto expected = reasons.find(name);
        ASSERT_NE(expected, reasons.end()) << "a corpus file without its line in the table";
        const std::string path = entry.path().string();
        EXPECT_EQ(refusal(path), expected->second);

        const int status = runCommand("'" RENDER_TOOL "' --decode '" + path + "' --png '" + dir.file("out.png") +
                                      "' 2> '" + dir.file("stderr") + "'");
        EXPECT_EQ(status, expected->second.empty() ? 0 : 1);
        const std::string said = expected->second.empty() ? ""
                                                           : "marbleflow-render: cannot read " + path + ": " +
                                                                 expected->second + "\n";
        EXPECT_EQ(readFile(dir.file("stderr")), said);
    }
    EXPECT_EQ(files, reasons.size()) << "a line in the table without its corpus file";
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

// An 8-bit file without a colour table: its pixels come out black, the same on every run.
TEST_F(LoadersTest, RenderToolShowsColoursAFileDoesNotBringAsBlack)
{
    writeBytes(dir.file("bare.bmp"), bmpFile(40, 3, 2, 8, 0, {}, std::string(8, '\x07')));
    ASSERT_EQ(runCommand("'" RENDER_TOOL "' --decode '" + dir.file("bare.bmp") + "' --png '" + dir.file("out.png") +
                         "'"),
              0);
    BITMAP* png = loadAsIs(dir.file("out.png"));
    ASSERT_NE(png, nullptr);
    for (int y = 0; y < 2; y++)
        for (int x = 0; x < 3; x++)
            EXPECT_EQ(colourAt(png, x, y), (Rgb{0, 0, 0})) << x << "," << y;
    destroy_bitmap(png);
}

}  // namespace
