// Big pictures read reduced: the same pixels and palette as the whole picture
// stretched to the fitted size, for every kind of file that streams.
#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/loaders.h"
#include "decoders/reduce.h"
#include "tests/decoders/image_files.h"

#include <cstring>

namespace {

// A fit of the test's own: two fifths of the width, three quarters of the height.
PictureSize testFit(PictureSize full)
{
    return PictureSize{full.width * 2 / 5, full.height * 3 / 4};
}

class ReduceTest : public testing::Test {
protected:
    void SetUp() override { registerImageLoaders(); }

    // A noisy picture of w x h in the format ImageMagick's name or options give.
    std::string encode(const std::string& name, int w, int h, const std::string& options = "")
    {
        const std::string path = dir.file(name.substr(name.find(':') + 1));
        const std::string command = "convert -size " + std::to_string(w) + "x" + std::to_string(h) +
                                    " plasma:fractal -seed 5 -attenuate 0.3 +noise Uniform " + options + " '" +
                                    name.substr(0, name.find(':') + 1) + path + "'";
        EXPECT_EQ(runCommand(command), 0) << command;
        return path;
    }

    TempDir dir;
};

// The whole picture stretched to `size` as the library does it, at its own depth.
BITMAP* stretched(BITMAP* whole, PictureSize size)
{
    BITMAP* out = create_bitmap_ex(bitmap_color_depth(whole), size.width, size.height);
    stretch_blit(whole, out, 0, 0, whole->w, whole->h, 0, 0, size.width, size.height);
    return out;
}

::testing::AssertionResult samePixels(BITMAP* a, BITMAP* b)
{
    if (bitmap_color_depth(a) != bitmap_color_depth(b) || a->w != b->w || a->h != b->h)
        return ::testing::AssertionFailure() << a->w << " x " << a->h << " at " << bitmap_color_depth(a) << " bits, not "
                                             << b->w << " x " << b->h << " at " << bitmap_color_depth(b);
    const size_t bytes = size_t(a->w) * ((bitmap_color_depth(a) + 7) / 8);
    for (int y = 0; y < a->h; y++)
        if (std::memcmp(a->line[y], b->line[y], bytes) != 0)
            return ::testing::AssertionFailure() << "row " << y << " differs";
    return ::testing::AssertionSuccess();
}

// Loads path whole and with testFit: read reduced, the picture is the whole one
// stretched to the fit (when its kind streams) or the whole one as it is,
// with the same palette, and the fit learns the full size.
void expectReducedAsWhole(const std::string& path, PictureSize size, bool streams)
{
    PALETTE wholePalette, reducedPalette;
    std::memset(wholePalette, 7, sizeof wholePalette);
    std::memset(reducedPalette, 7, sizeof reducedPalette);
    BITMAP* whole = loadAsIs(path, wholePalette);
    ASSERT_NE(whole, nullptr) << loadFailure();
    PictureFit fit{testFit, {0, 0}};
    BITMAP* reduced = loadImageFile(path.c_str(), reducedPalette, &fit);
    if (!reduced) {
        destroy_bitmap(whole);
        FAIL() << loadFailure();
    }
    EXPECT_EQ(fit.full.width, size.width);
    EXPECT_EQ(fit.full.height, size.height);
    BITMAP* expected = stretched(whole, streams ? testFit(size) : size);
    EXPECT_TRUE(samePixels(reduced, expected));
    EXPECT_EQ(std::memcmp(wholePalette, reducedPalette, sizeof wholePalette), 0);
    destroy_bitmap(expected);
    destroy_bitmap(reduced);
    destroy_bitmap(whole);
}

// The sample tables are the library's stretch: the first pixel is the corner
// (where a view-effect image is signed), and a picture stretched from its
// samples is the picture stretched whole.
TEST_F(ReduceTest, SamplesAreWhatStretchBlitPicks)
{
    const struct {
        PictureSize full, fitted;
    } cases[] = {{{1300, 90}, {640, 90}}, {{6000, 4000}, {640, 480}}, {{641, 2001}, {640, 480}},
                 {{1281, 961}, {7, 3}},   {{5, 5}, {5, 5}},           {{12345, 7}, {640, 7}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.full.width) + " x " + std::to_string(c.full.height));
        BITMAP* whole = create_bitmap_ex(8, c.full.width, c.full.height);
        for (int y = 0; y < whole->h; y++)
            for (int x = 0; x < whole->w; x++)
                whole->line[y][x] = uint8_t((x * 31 + y * 17 + x * y) % 251);
        SampledPicture sampled;
        ASSERT_TRUE(startSampledPicture(sampled, 8, c.full, c.fitted));
        EXPECT_EQ(sampled.columns[0], 0);
        EXPECT_EQ(sampled.rows[0], 0);
        // Rows fed bottom up, as a BMP stores them.
        for (int y = whole->h - 1; y >= 0; y--)
            if (keepsRow(sampled, y))
                takeRow(sampled, y, whole->line[y]);
        BITMAP* expected = stretched(whole, c.fitted);
        EXPECT_TRUE(samePixels(sampled.picture, expected));
        destroy_bitmap(expected);
        destroy_bitmap(sampled.picture);
        destroy_bitmap(whole);
    }
}

// Each kind of file, beyond twice the canvas in one direction: the reduced
// load gives the whole load stretched (or, where the kind does not stream, the
// whole picture), the same palette, and the full size.
TEST_F(ReduceTest, AReducedPictureIsTheWholeOneStretched)
{
    const struct {
        const char* name;
        const char* options;
        bool streams = true;
    } kinds[] = {
        {"PNG24:rgb.png", ""},
        {"PNG32:rgba.png", ""},
        {"PNG48:rgb16.png", ""},
        {"PNG64:rgba16.png", ""},
        {"PNG8:indexed.png", "-colors 200"},
        {"PNG8:indexed-transparent.png", "-colors 100 -fuzz 30% -transparent black"},
        {"grey.png", "-colorspace Gray -depth 8"},
        {"grey1.png", "-colorspace Gray -threshold 50% -depth 1"},
        {"grey16.png", "-colorspace Gray -depth 16"},
        {"grey-alpha.png", "-colorspace Gray -alpha set -channel A -evaluate set 60% +channel"},
        {"rgb-interlaced.png", "-interlace PNG"},
        {"PNG8:indexed-interlaced.png", "-colors 60 -interlace PNG"},
        {"PNG8:indexed-16.png", "-colors 16"},
        {"gamma.png", "-set gamma 1.0"},
        {"BMP3:rgb.bmp", "-type TrueColor"},
        {"BMP3:indexed.bmp", "-colors 200 -type Palette"},
        {"BMP3:indexed16.bmp", "-colors 16 -type Palette"},
        {"BMP3:bilevel.bmp", "-monochrome"},
        {"BMP2:os2.bmp", "-colors 100 -type Palette"},
        {"rgba-v5.bmp", "-alpha set -define bmp:format=bmp4", false},  // bit fields: read whole
        {"indexed-v5.bmp", "-colors 50 -type Palette"},
        {"PCX:rgb.pcx", "-type TrueColor"},
        {"PCX:indexed.pcx", "-colors 200 -type Palette"},
    };
    const PictureSize sizes[] = {{1300, 40}, {50, 1000}};
    for (const auto& kind : kinds)
        for (const PictureSize size : sizes) {
            const std::string label = std::string(kind.name) + " " + std::to_string(size.width);
            SCOPED_TRACE(label);
            expectReducedAsWhole(encode(kind.name, size.width, size.height, kind.options), size, kind.streams);
        }
}

}  // namespace

namespace {

// Files whose pixels end early go to the library whole (it reads what is
// missing its own way), except run-length-encoded BMPs, which this program
// decodes itself; a PNG cut short is refused with its reason either way.
TEST_F(ReduceTest, FilesCutShortAreReadAsTheLibraryReadsThem)
{
    const struct {
        const char* name;
        const char* options;
        bool streams;
    } kinds[] = {
        {"PCX:cut.pcx", "-colors 200 -type Palette", false},
        {"PCX:cut-rgb.pcx", "-type TrueColor", false},
        {"BMP3:cut.bmp", "-type TrueColor", false},
        {"BMP3:cut-rle.bmp", "-colors 200 -type Palette", true},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const PictureSize size{1400, 30};
        const std::string path = encode(kind.name, size.width, size.height, kind.options);
        const std::string bytes = readFile(path);
        writeBytes(path, bytes.substr(0, bytes.size() * 2 / 3));
        expectReducedAsWhole(path, size, kind.streams);
    }
    const std::string png = encode("PNG24:cut.png", 1400, 30);
    const std::string bytes = readFile(png);
    writeBytes(png, bytes.substr(0, bytes.size() / 2));
    PictureFit fit{testFit, {0, 0}};
    PALETTE palette;
    EXPECT_EQ(loadImageFile(png.c_str(), palette, &fit), nullptr);
    EXPECT_STREQ(loadFailure(), "PNG: file ends early");
}

}  // namespace
