#include "decoders/jpeg.h"
#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/loaders.h"
#include "decoders/reduce.h"
#include "tests/decoders/image_files.h"

#include <cstring>

namespace {

class JpegTest : public testing::Test {
protected:
    void SetUp() override
    {
        registerImageLoaders();
        writePpm(dir.file("picture.ppm"), scatterPicture(17, 11, 9, 4));
    }

    // cjpeg with the given options on the test picture, into name.
    std::string cjpeg(const std::string& options, const std::string& name)
    {
        const std::string path = dir.file(name);
        const std::string command = "cjpeg " + options + " '" + dir.file("picture.ppm") + "' > '" + path + "'";
        EXPECT_EQ(runCommand(command), 0) << command;
        return path;
    }

    // Where the frame header (SOF0 or SOF2) of a JPEG starts.
    static size_t frameHeader(const std::string& bytes)
    {
        const size_t baseline = bytes.find("\xFF\xC0");
        return baseline != std::string::npos ? baseline : bytes.find("\xFF\xC2");
    }

    // Writes bytes as name and loads it; the bitmap or null.
    BITMAP* loadBytes(const std::string& bytes, const std::string& name)
    {
        writeBytes(dir.file(name), bytes);
        return loadAsIs(dir.file(name));
    }

    TempDir dir;
};

// Each kind of file decodes to exactly what libjpeg's own djpeg gives.
TEST_F(JpegTest, DecodesAsDjpegDoes)
{
    const struct {
        const char* name;
        const char* options;
        bool grey;
    } kinds[] = {{"baseline", "-baseline", false},
                 {"progressive", "-progressive", false},
                 {"greyscale", "-grayscale", true},
                 {"restarts", "-restart 1 -optimize", false}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = cjpeg(kind.options, std::string(kind.name) + ".jpg");
        const std::string reference = dir.file(std::string(kind.name) + ".pnm");
        ASSERT_EQ(runCommand("djpeg '" + path + "' > '" + reference + "'"), 0);
        const Picture expected = readPnm(reference);
        ASSERT_EQ(expected.width, 17);

        BITMAP* bmp = loadAsIs(path);
        ASSERT_NE(bmp, nullptr);
        EXPECT_EQ(bitmap_color_depth(bmp), 24);
        ASSERT_EQ(bmp->w, 17);
        ASSERT_EQ(bmp->h, 11);
        int wrong = 0;
        for (int y = 0; y < 11; y++)
            for (int x = 0; x < 17; x++) {
                const Rgb got = colourAt(bmp, x, y);
                if (!(got == expected.at(x, y)) && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << x << "," << y;
                if (kind.grey && (got.r != got.g || got.g != got.b) && wrong++ < 3)
                    ADD_FAILURE() << "grey pixel " << x << "," << y;
            }
        // The layout is the library's: red first in memory.
        EXPECT_EQ(bmp->line[0][0], expected.at(0, 0).r);
        EXPECT_EQ(bmp->line[0][2], expected.at(0, 0).b);
        destroy_bitmap(bmp);
    }
}

TEST_F(JpegTest, CmykIsRefused)
{
    const std::string path = dir.file("cmyk.jpg");
    ENCODE("convert '" + dir.file("picture.ppm") + "' -colorspace CMYK '" + path + "'");
    const std::string bytes = readFile(path);
    const size_t frame = frameHeader(bytes);
    ASSERT_NE(frame, std::string::npos);
    ASSERT_EQ(bytes[frame + 9], 4) << "not a four-component file";
    EXPECT_EQ(refusal(path), "JPEG: 4 colour components not supported");
}

TEST_F(JpegTest, PaletteIsLeftAlone)
{
    PALETTE palette, before;
    for (int i = 0; i < 256; i++)
        palette[i] = RGB{uint8_t(i % 64), uint8_t((i * 3) % 64), uint8_t((i * 7) % 64), uint8_t(i)};
    std::memcpy(before, palette, sizeof palette);
    BITMAP* bmp = loadAsIs(cjpeg("", "picture.jpg"), palette);
    ASSERT_NE(bmp, nullptr);
    destroy_bitmap(bmp);
    EXPECT_EQ(std::memcmp(before, palette, sizeof palette), 0);
}

// Cameras name their files .JPG, .jpeg or .jpe: each reaches the loader and
// gives the same picture.
TEST_F(JpegTest, EveryJpegExtensionReachesTheLoader)
{
    const std::string jpg = cjpeg("", "picture.jpg");
    BITMAP* reference = loadAsIs(jpg);
    ASSERT_NE(reference, nullptr);
    for (const char* name : {"picture.jpeg", "picture.jpe", "PICTURE.JPEG", "Picture.Jpe", "PICTURE.JPG"}) {
        const std::string path = dir.file(name);
        writeBytes(path, readFile(jpg));
        BITMAP* loaded = loadAsIs(path);
        ASSERT_NE(loaded, nullptr) << name;
        EXPECT_EQ(bitmap_color_depth(loaded), 24) << name;
        EXPECT_EQ(loaded->w, reference->w) << name;
        EXPECT_EQ(loaded->h, reference->h) << name;
        for (int y = 0; y < loaded->h; y++)
            EXPECT_EQ(std::memcmp(loaded->line[y], reference->line[y], size_t(loaded->w) * 3), 0) << name << " row " << y;
        destroy_bitmap(loaded);
    }
    destroy_bitmap(reference);
}

// A fatal libjpeg error, or the file ending early (even just before its end
// marker), is a plain load failure with libjpeg's message as its reason.
TEST_F(JpegTest, TruncatedAndCorruptFilesFail)
{
    for (const char* options : {"-baseline", "-progressive"}) {
        SCOPED_TRACE(options);
        const std::string full = readFile(cjpeg(options, "whole.jpg"));
        const size_t frame = frameHeader(full);
        ASSERT_NE(frame, std::string::npos);

        const std::string early = "JPEG: premature end of JPEG file";
        const struct {
            size_t cut;
            std::string reason;
        } cuts[] = {{0, "empty file"}, {2, early},       {20, early},
                    {frame + 4, early}, {full.size() / 2, early}, {full.size() - 2, early}};
        for (const auto& c : cuts) {
            EXPECT_EQ(loadBytes(full.substr(0, c.cut), "cut.jpg"), nullptr) << "cut at " << c.cut;
            EXPECT_EQ(loadFailure(), c.reason) << "cut at " << c.cut;
        }

        std::string notJpeg = full;
        notJpeg[1] = 'X';
        std::string badPrecision = full;
        badPrecision[frame + 4] = 3;
        std::string noComponents = full;
        noComponents[frame + 9] = 0;
        std::string huge = full;
        huge.replace(frame + 5, 4, "\xFF\xFF\xFF\xFF");
        const struct {
            const char* name;
            const std::string& bytes;
            const char* reason;
        } corrupt[] = {
            {"notjpeg.jpg", notJpeg, "JPEG: not a JPEG file: starts with 0xff 0x58"},
            {"precision.jpg", badPrecision, "JPEG: unsupported JPEG data precision 3"},
            {"components.jpg", noComponents, "JPEG: empty JPEG image (DNL not supported)"},
            {"huge.jpg", huge, "JPEG: maximum supported image dimension is 65500 pixels"},
        };
        for (const auto& c : corrupt) {
            EXPECT_EQ(loadBytes(c.bytes, c.name), nullptr) << c.name;
            EXPECT_STREQ(loadFailure(), c.reason) << c.name;
        }
    }
}

// libjpeg's messages stay off the terminal: it sees only the caller's own line
// with the reason, and a merely damaged file (libjpeg warns and decodes) nothing.
TEST_F(JpegTest, MessagesStayOffTheTerminal)
{
    const std::string full = readFile(cjpeg("", "whole.jpg"));
    writeBytes(dir.file("cut.jpg"), full.substr(0, full.size() / 2));
    std::string damaged = full;
    damaged.replace(full.size() - 40, 6, "\xFF\xD4\xFF\xD5\xFF\xD6");
    writeBytes(dir.file("damaged.jpg"), damaged);

    const auto decode = [&](const std::string& name) {
        return runCommand("'" RENDER_TOOL "' --decode '" + dir.file(name) + "' --png '" + dir.file("out.png") +
                          "' 2> '" + dir.file("stderr") + "'");
    };
    EXPECT_EQ(decode("cut.jpg"), 1);
    EXPECT_EQ(readFile(dir.file("stderr")),
              "marbleflow-render: cannot read " + dir.file("cut.jpg") + ": JPEG: premature end of JPEG file\n");
    decode("damaged.jpg");
    EXPECT_EQ(readFile(dir.file("stderr")), "");
}

// The fit a load of a wide picture asks for: the canvas's width, the picture's side.
PictureSize canvasWide(PictureSize full)
{
    return PictureSize{640, int32_t(int64_t(full.height) * 640 / full.width)};
}

// The picture of w x h at path, made by cjpeg from a noisy picture.
std::string noisyJpeg(TempDir& dir, int w, int h, const std::string& options, const std::string& name)
{
    writePpm(dir.file(name + ".ppm"), scatterPicture(w, h, 200, 3));
    const std::string path = dir.file(name);
    EXPECT_EQ(runCommand("cjpeg " + options + " '" + dir.file(name + ".ppm") + "' > '" + path + "'"), 0);
    return path;
}

// Whether bmp holds what djpeg gives for path with the given options.
::testing::AssertionResult sameAsDjpeg(TempDir& dir, BITMAP* bmp, const std::string& path, const std::string& options)
{
    const std::string reference = dir.file("reference.pnm");
    if (runCommand("djpeg " + options + " '" + path + "' > '" + reference + "'") != 0)
        return ::testing::AssertionFailure() << "djpeg failed";
    const Picture expected = readPnm(reference);
    if (bmp->w != expected.width || bmp->h != expected.height)
        return ::testing::AssertionFailure() << bmp->w << " x " << bmp->h << ", djpeg " << expected.width << " x "
                                             << expected.height;
    for (int y = 0; y < bmp->h; y++)
        for (int x = 0; x < bmp->w; x++)
            if (!(colourAt(bmp, x, y) == expected.at(x, y)))
                return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    return ::testing::AssertionSuccess();
}

// A picture beyond twice the canvas decodes at the smallest of libjpeg's
// scales that still covers the fitted size, exactly as djpeg scales it; one
// of twice the canvas or less decodes whole, as without a fit.
TEST_F(JpegTest, BigFilesDecodeAtTheSmallestScaleThatCoversTheFit)
{
    const struct {
        int w, h;
        const char* options;
        const char* scale;  // djpeg's, "" for none
    } cases[] = {
        // 3/8 would give 638 x 413 for a fit of 640 x 414.
        {1700, 1100, "-baseline", "-scale 4/8"},
        {1700, 1100, "-progressive", "-scale 4/8"},
        {5200, 700, "-grayscale", "-scale 1/8"},
        // 1/8 gives 640 exactly.
        {5120, 1000, "", "-scale 1/8"},
        {4000, 1000, "", "-scale 2/8"},
        {1280, 960, "", ""},
        {1281, 500, "", "-scale 4/8"},
    };
    for (const auto& c : cases) {
        const std::string label = std::to_string(c.w) + " x " + std::to_string(c.h) + " " + c.options;
        SCOPED_TRACE(label);
        const std::string path = noisyJpeg(dir, c.w, c.h, c.options, "big.jpg");
        PictureFit fit{canvasWide, {0, 0}};
        PALETTE palette;
        BITMAP* bmp = loadImageFile(path.c_str(), palette, &fit);
        ASSERT_NE(bmp, nullptr) << loadFailure();
        EXPECT_EQ(fit.full.width, c.w);
        EXPECT_EQ(fit.full.height, c.h);
        EXPECT_TRUE(sameAsDjpeg(dir, bmp, path, c.scale));
        destroy_bitmap(bmp);
    }
}

// The limits are the memory a load takes and the pixels it decodes: a frame
// header that claims a huge picture is refused for the buffer it would need,
// before anything is decoded. Within them the load goes on, at the scale the
// fit allows (the scan, too short for such a frame, ends in libjpeg's grey).
TEST_F(JpegTest, HugeFramesAreRefusedForTheMemoryTheyNeed)
{
    const struct {
        const char* options;
        int w, h;
        bool fitted;
        const char* reason;  // "" when it loads
        int loadedWidth;
    } cases[] = {
        // 20000 x 20000 at 3 bytes a pixel, held whole.
        {"-baseline", 20000, 20000, false, "JPEG: width x height needs 1145 MiB held whole, more than 256 MiB", 0},
        {"-baseline", 20000, 20000, true, "", 2500},
        {"-baseline", 40000, 30000, true, "JPEG: width x height too large", 0},
        // Luma 2500 x 2500 blocks, chroma 1250 x 1250 twice, 128 bytes a block.
        {"-progressive", 20000, 20000, true, "JPEG: progressive coefficients need 1145 MiB, more than 256 MiB", 0},
        // 72 MiB: a 24 MP photo.
        {"-progressive", 6000, 4000, true, "", 750},
    };
    for (const auto& c : cases) {
        const std::string label = std::string(c.options) + " " + std::to_string(c.w) + " x " + std::to_string(c.h);
        SCOPED_TRACE(label);
        std::string bytes = readFile(cjpeg(c.options, "small.jpg"));
        const size_t frame = frameHeader(bytes);
        ASSERT_NE(frame, std::string::npos);
        bytes[frame + 5] = char(c.h >> 8);
        bytes[frame + 6] = char(c.h & 0xFF);
        bytes[frame + 7] = char(c.w >> 8);
        bytes[frame + 8] = char(c.w & 0xFF);
        writeBytes(dir.file("huge.jpg"), bytes);
        PictureFit fit{canvasWide, {0, 0}};
        PALETTE palette;
        BITMAP* bmp = loadImageFile(dir.file("huge.jpg").c_str(), palette, c.fitted ? &fit : nullptr);
        EXPECT_EQ(loadFailure(), std::string(c.reason));
        EXPECT_EQ(bmp != nullptr, c.reason[0] == '\0');
        if (bmp) {
            EXPECT_EQ(bmp->w, c.loadedWidth);
            destroy_bitmap(bmp);
        }
    }
}

// A file read in many pieces: marker segments longer than the reader's
// buffer are skipped across its refills, the scan is read across them, and a
// file that ends inside either is still a file that ended early.
TEST_F(JpegTest, LongFilesAreReadAcrossRefills)
{
    const std::string plain = noisyJpeg(dir, 700, 500, "-quality 95", "long.jpg");
    // Two application segments of the largest size after the start marker.
    const std::string segment = "\xFF\xEF\xFF\xFF" + std::string(65533, 'a');
    std::string bytes = readFile(plain);
    bytes.insert(2, segment + segment);
    ASSERT_GT(bytes.size(), size_t(4) * 65536) << "the scan itself spans several refills";
    writeBytes(dir.file("padded.jpg"), bytes);

    BITMAP* bmp = loadAsIs(dir.file("padded.jpg"));
    ASSERT_NE(bmp, nullptr) << loadFailure();
    EXPECT_TRUE(sameAsDjpeg(dir, bmp, plain, ""));
    destroy_bitmap(bmp);

    for (const size_t cut : {size_t(100000), bytes.size() - 70000}) {
        EXPECT_EQ(loadBytes(bytes.substr(0, cut), "cut.jpg"), nullptr) << "cut at " << cut;
        EXPECT_STREQ(loadFailure(), "JPEG: premature end of JPEG file") << "cut at " << cut;
    }
}

}  // namespace
