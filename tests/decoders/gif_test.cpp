/*
 * Tests the GIF decoder, both through the registered loaders and directly through readGifAnimation
 * and renderGifFrame. ImageMagick encodes the suite's pictures once per suite, and gifsicle
 * combines them into multi-image files with given offsets, disposals, transparency, loop counts
 * and comments. gifFile and lzwData build exact streams by hand from GifImage descriptions, for
 * local tables, full code tables, minimum code sizes, early end codes and hostile sizes. Each file
 * is either loaded and compared pixel by pixel through expectLoads, or passed to refusal to check
 * the exact reason for rejecting it. Truncated copies of a valid file probe where each part of the
 * format ends.
 */
#include "decoders/gif.h"
#include "decoders/image_file.h"
#include "decoders/image_load.h"
#include "decoders/loaders.h"
#include "tests/decoders/image_files.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

namespace {

// The pictures the encoders start from.
const Picture picture = scatterPicture(6, 4, 5, 0);
// These pictures are layered by the multi-image tests: under sits beneath picture, and small and
// tall serve the offset and interlace cases.
const Picture small = scatterPicture(2, 2, 2, 3);
const Picture under = scatterPicture(6, 4, 3, 1);
const Picture tall = scatterPicture(5, 19, 7, 2);

// An image of one colour index, width x height, at (0, 0).
GifImage solidImage(int width, int height, uint8_t index)
{
    GifImage image;
    image.width = width;
    image.height = height;
    image.indices = std::vector<uint8_t>(size_t(width * height), index);
    // A code size of 2 covers indices 0 to 3, all that the four-colour tables of these tests need.
    image.minimumCodeSize = 2;
    return image;
}

class GifTest : public testing::Test {
protected:
    // The suite's GIFs, encoded once.
    static void SetUpTestSuite()
    {
        registerImageLoaders();
        // Allocated on the heap because the encoded files outlive each test's own TempDir;
        // TearDownTestSuite deletes it and nulls the pointer.
        encoded = new TempDir;
        writePpm(encoded->file("picture.ppm"), picture);
        writePpm(encoded->file("small.ppm"), small);
        writePpm(encoded->file("under.ppm"), under);
        writePpm(encoded->file("tall.ppm"), tall);
        // Without "+dither -colors 256" ImageMagick takes a second per GIF; the colours are exact either way.
        const std::string exact = " +dither -colors 256 ";
        // One shell command chained with &&, so encodedOk is false if any encoding fails. The tall
        // picture is written interlaced and dot is a single green pixel.
        encodedOk = runCommand("cd '" + encoded->path() + "' && convert picture.ppm" + exact +
                               "GIF87:picture.gif && convert small.ppm" + exact + "small.gif && convert under.ppm" +
                               exact + "under.gif && convert tall.ppm" + exact +
                               "-interlace GIF interlaced.gif && convert -size 1x1 xc:'#00FF00'" + exact +
                               "dot.gif") == 0;
    }
    static void TearDownTestSuite()
    {
        delete encoded;
        encoded = nullptr;
    }
    // A failed suite set-up fails every test here with one clear message, instead of each test
    // failing on a missing file.
    void SetUp() override { ASSERT_TRUE(encodedOk) << "ImageMagick could not write the test GIFs"; }

    // A GIF that ImageMagick wrote: picture, small, under, dot (1 x 1 green) or interlaced (tall).
    static std::string gif(const std::string& name) { return encoded->file(name + ".gif"); }

    // Loads path and checks it against expected, a colour per pixel.
    void expectLoads(const std::string& path, int width, int height, const std::function<Rgb(int, int)>& expected)
    {
        BITMAP* bmp = loadAsIs(path);
        ASSERT_NE(bmp, nullptr) << path;
        // Every GIF loads as a 32-bit bitmap, whatever its palette size, so pixels are compared as
        // colours.
        EXPECT_EQ(bitmap_color_depth(bmp), 32);
        ASSERT_EQ(bmp->w, width);
        ASSERT_EQ(bmp->h, height);
        int wrong = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                if (!(colourAt(bmp, x, y) == expected(x, y)) && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y;
        destroy_bitmap(bmp);
    }

    TempDir dir;
    static TempDir* encoded;
    static bool encodedOk;
};

TempDir* GifTest::encoded = nullptr;
bool GifTest::encodedOk = false;

TEST_F(GifTest, OneImageGivesThePictureAndItsPaletteInSixBits)
{
    const std::string path = gif("picture");
    const std::string bytes = readFile(path);
    ASSERT_EQ(bytes.substr(0, 6), "GIF87a");
    expectLoads(path, 6, 4, [&](int x, int y) { return picture.at(x, y); });

    PALETTE palette;
    // Fills the palette with 0x55 first, so any entry the load leaves unwritten cannot match the
    // expected values.
    std::memset(palette, 0x55, sizeof palette);
    destroy_bitmap(loadAsIs(path, palette));
    // The global table size comes from the low three bits of the screen descriptor's flags at byte
    // 10; bits 2 give 2 << 2 = 8 entries.
    const int count = 2 << (uint8_t(bytes[10]) & 7);
    for (int i = 0; i < 256; i++) {
        // The table starts at byte 13, after the 6-byte signature and 7-byte screen descriptor,
        // with three bytes per entry. Each byte is cut to 6 bits, and entries past the table must
        // be 0.
        const int r = i < count ? uint8_t(bytes[13 + i * 3]) >> 2 : 0;
        const int g = i < count ? uint8_t(bytes[14 + i * 3]) >> 2 : 0;
        const int b = i < count ? uint8_t(bytes[15 + i * 3]) >> 2 : 0;
        EXPECT_TRUE(palette[i].r == r && palette[i].g == g && palette[i].b == b) << "entry " << i;
    }
}

TEST_F(GifTest, SmallerImageOnLargerScreenLeavesTheMaskColourAround)
{
    const std::string path = dir.file("screen.gif");
    // Puts the 6 x 4 picture at (3, 2) on a 10 x 8 screen, so it covers x 3 to 8 and y 2 to 5, and
    // everything else shows the mask colour.
    ENCODE("gifsicle --logical-screen 10x8 --position 3,2 '" + gif("picture") + "' > '" + path + "'");
    expectLoads(path, 10, 8, [&](int x, int y) {
        const bool inside = x >= 3 && x < 9 && y >= 2 && y < 6;
        return inside ? picture.at(x - 3, y - 2) : maskColour;
    });
}

TEST_F(GifTest, TransparentPixelsShowTheEarlierImage)
{
    const Rgb see = picture.at(0, 0);
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%02X%02X%02X", see.r, see.g, see.b);
    const std::string path = dir.file("transparent.gif");
    // Under is the first image; picture follows, with the colour of its (0, 0) pixel made
    // transparent. Wherever picture has that colour, under shows through.
    ENCODE("gifsicle '" + gif("under") + "' -t '" + colour + "' '" + gif("picture") + "' > '" + path +
           "'");
    expectLoads(path, 6, 4, [&](int x, int y) { return picture.at(x, y) == see ? under.at(x, y) : picture.at(x, y); });
}

TEST_F(GifTest, DisposalTwoRestoresTheMaskColour)
{
    const std::string path = dir.file("dispose2.gif");
    // The full picture is disposed to the background after it is shown, so before small is drawn
    // at (1, 1) the whole screen returns to the mask colour.
    ENCODE("gifsicle -D background '" + gif("picture") + "' -D none -p 1,1 '" + gif("small") + "' > '" +
           path + "'");
    expectLoads(path, 6, 4, [&](int x, int y) {
        const bool inSmall = x >= 1 && x < 3 && y >= 1 && y < 3;
        return inSmall ? small.at(x - 1, y - 1) : maskColour;
    });
}

TEST_F(GifTest, DisposalThreeRestoresWhatWasUnderTheImage)
{
    const std::string path = dir.file("dispose3.gif");
    // Small is disposed with "previous", so after it the picture it covered comes back. Then the
    // green dot at (0, 0) is drawn, leaving picture everywhere but that pixel.
    ENCODE("gifsicle -D none '" + gif("picture") + "' -D previous -p 1,1 '" + gif("small") +
           "' -D none -p 0,0 '" + gif("dot") + "' > '" + path + "'");
    expectLoads(path, 6, 4, [&](int x, int y) { return x == 0 && y == 0 ? Rgb{0, 255, 0} : picture.at(x, y); });
}

TEST_F(GifTest, LocalTableOnlyGivesColoursAndPalette)
{
    const std::vector<Rgb> table = colourTable(4);
    GifImage image;
    image.width = 3;
    image.height = 2;
    image.indices = {0, 1, 2, 3, 2, 1};
    image.localTable = table;
    image.minimumCodeSize = 2;
    const std::string path = dir.file("local.gif");
    // The file has no global table ({}), so the image's local table alone supplies both colours
    // and palette.
    writeBytes(path, gifFile(3, 2, {}, {image}));

    expectLoads(path, 3, 2, [&](int x, int y) { return table[image.indices[size_t(y * 3 + x)]]; });
    PALETTE palette;
    destroy_bitmap(loadAsIs(path, palette));
    EXPECT_EQ(palette[1].r, table[1].r >> 2);
    EXPECT_EQ(palette[3].b, table[3].b >> 2);
    // Entries past the four-colour local table come out as 0.
    EXPECT_EQ(palette[4].g, 0);
}

TEST_F(GifTest, LoopExtensionAndCommentsChangeNothing)
{
    const std::string path = dir.file("loop.gif");
    ENCODE("gifsicle --loopcount=3 --comment 'a comment' '" + gif("picture") + "' > '" + path + "'");
    const std::string bytes = readFile(path);
    ASSERT_NE(bytes.find("NETSCAPE2.0"), std::string::npos);
    // Confirms that gifsicle really wrote both the loop extension and a comment extension, so a
    // passing load shows they were skipped.
    ASSERT_NE(bytes.find("\x21\xFE"), std::string::npos);
    expectLoads(path, 6, 4, [&](int x, int y) { return picture.at(x, y); });

    GifAnimation* animation = readGifAnimation(path.c_str());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->loopCount, 3);
    EXPECT_EQ(animation->imageCount, 1);
    destroyGifAnimation(animation);
}

TEST_F(GifTest, GraphicControlBlockOfSizeFiveFails)
{
    const std::string good = dir.file("control.gif");
    ENCODE("gifsicle -D background '" + gif("picture") + "' > '" + good + "'");
    std::string bytes = readFile(good);
    // Finds the graphic control extension with its block size of 4; the unchanged file must load
    // before the size byte is set to 5.
    const size_t control = bytes.find("\x21\xF9\x04");
    ASSERT_NE(control, std::string::npos);
    BITMAP* loaded = loadAsIs(good);
    EXPECT_NE(loaded, nullptr);
    if (loaded)
        destroy_bitmap(loaded);

    bytes[control + 2] = 5;
    const std::string bad = dir.file("control5.gif");
    writeBytes(bad, bytes);
    EXPECT_EQ(refusal(bad), "GIF: graphic control block of 5 bytes, not 4");
}

TEST_F(GifTest, FullTableWithoutClearCodeKeepsDecoding)
{
    // A fixed seed keeps the 128 x 128 random indices, and so the LZW stream, the same on every
    // run.
    std::mt19937 random(5);
    GifImage image;
    image.width = 128;
    image.height = 128;
    for (int i = 0; i < 128 * 128; i++)
        image.indices.push_back(uint8_t(random() % 256));
    image.clearWhenFull = false;
    bool filled = false;
    // Encodes the indices once only to confirm that this data fills the code table without a clear
    // code, so the decoder must go on at the full table's code size.
    lzwData(image.indices, 8, false, &filled);
    ASSERT_TRUE(filled);

    const std::vector<Rgb> table = colourTable(256);
    const std::string path = dir.file("full.gif");
    writeBytes(path, gifFile(128, 128, table, {image}));
    expectLoads(path, 128, 128, [&](int x, int y) { return table[image.indices[size_t(y * 128 + x)]]; });
}

TEST_F(GifTest, InterlacedImageComesOutInRowOrder)
{
    const std::string path = gif("interlaced");
    // Checks that the file holds the tall image's descriptor at (0, 0) before comparing the
    // de-interlaced rows.
    ASSERT_TRUE(readFile(path).find(std::string("\x2C\0\0\0\0\x05\0\x13\0", 9)) != std::string::npos);
    expectLoads(path, 5, 19, [&](int x, int y) { return tall.at(x, y); });
}

// Minimum code sizes: 11 is the largest whose first codes fit the table.
TEST_F(GifTest, MinimumCodeSizeAboveElevenFails)
{
    const std::vector<Rgb> table = colourTable(4);
    GifImage image;
    image.width = 2;
    image.height = 2;
    image.indices = {0, 1, 2, 3};
    image.minimumCodeSize = 11;
    const std::string eleven = dir.file("eleven.gif");
    writeBytes(eleven, gifFile(2, 2, table, {image}));
    expectLoads(eleven, 2, 2, [&](int x, int y) { return table[size_t(y * 2 + x)]; });

    std::string bytes = readFile(eleven);
    // The descriptor ends with a flags byte of 0 (no local table), so the next byte is the LZW
    // minimum code size that the loop rewrites.
    const size_t data = bytes.find(std::string("\x2C\0\0\0\0\x02\0\x02\0\0", 10)) + 10;
    ASSERT_EQ(bytes[data], 11);
    for (int size : {12, 13, 255}) {
        bytes[data] = char(size);
        writeBytes(dir.file("twelve.gif"), bytes);
        EXPECT_EQ(refusal(dir.file("twelve.gif")), "GIF: LZW minimum code size " + std::to_string(size) + ", above 11");
    }
}

// The end of the file between blocks acts as the trailer; inside a block it fails.
TEST_F(GifTest, EndOfFileBeforeTheTrailer)
{
    const std::string full = readFile(gif("picture"));
    // ImageMagick's file ends with the trailer byte ';'. Dropping it, and then also the byte
    // before it, must still load the full picture.
    ASSERT_EQ(full.back(), ';');
    writeBytes(dir.file("notrailer.gif"), full.substr(0, full.size() - 1));
    expectLoads(dir.file("notrailer.gif"), 6, 4, [&](int x, int y) { return picture.at(x, y); });

    // Cut after the end code of the data, before its block terminator: between blocks too.
    writeBytes(dir.file("noterminator.gif"), full.substr(0, full.size() - 2));
    expectLoads(dir.file("noterminator.gif"), 6, 4, [&](int x, int y) { return picture.at(x, y); });

    // In the signature, the screen descriptor, the table, before the only image
    // (no image read), in its descriptor, in its data.
    const size_t image = full.find(',');
    // Each cut must fail inside the named part. 11 lies within the 13 bytes of signature and
    // screen descriptor, 20 within the global table, image stops just before the descriptor's
    // comma, image + 5 falls inside the 10-byte descriptor, and image + 12 falls inside the data.
    const struct {
        size_t cut;
        const char* reason;
    } cuts[] = {{3, "GIF: not a GIF file"},
                {11, "GIF: file ends inside the screen descriptor"},
                {20, "GIF: file ends inside the global colour table"},
                {image, "GIF: no image before the end of the file"},
                {image + 5, "GIF: file ends inside an image descriptor"},
                {image + 12, "GIF: file ends inside image data"}};
    for (const auto& c : cuts) {
        writeBytes(dir.file("cut.gif"), full.substr(0, c.cut));
        EXPECT_EQ(refusal(dir.file("cut.gif")), c.reason) << "cut at " << c.cut << " of " << full.size();
    }

    // In an extension (a comment) and in a local colour table.
    const std::string comment("\x21\xFE\x05hello\x00", 9);
    GifImage local = solidImage(2, 1, 1);
    local.localTable = colourTable(4);
    const std::string withComment = gifFile(2, 1, {}, {local}, comment);
    const size_t commentAt = withComment.find(comment);
    writeBytes(dir.file("comment.gif"), withComment.substr(0, commentAt + 5));
    EXPECT_EQ(refusal(dir.file("comment.gif")), "GIF: file ends inside an extension");
    // Cuts after the comment, the 10-byte image descriptor and 6 of the local table's 12 bytes (4
    // colours of 3 bytes).
    writeBytes(dir.file("local.gif"), withComment.substr(0, commentAt + comment.size() + 10 + 6));
    EXPECT_EQ(refusal(dir.file("local.gif")), "GIF: file ends inside a local colour table");
    writeBytes(dir.file("whole.gif"), withComment);
    // The whole file loads, and refusal gives an empty reason.
    EXPECT_EQ(refusal(dir.file("whole.gif")), "");
}

// An end code before the last pixel: the rest is colour 0, or transparent when
// the image has a transparent colour.
TEST_F(GifTest, PixelsTheDataDoesNotReach)
{
    const std::vector<Rgb> table = colourTable(4);
    const GifImage whole = solidImage(4, 2, 3);
    GifImage partial = whole;
    // Only 3 of the 8 pixels are encoded before the end code, so pixels 3 to 7 take colour 0.
    partial.indices = {1, 2, 1};
    writeBytes(dir.file("short.gif"), gifFile(4, 2, table, {partial}));
    expectLoads(dir.file("short.gif"), 4, 2, [&](int x, int y) {
        const int i = y * 4 + x;
        return i < 3 ? table[partial.indices[size_t(i)]] : table[0];
    });

    // Over a whole image of index 3, the short one's middle pixel (index 2) is transparent and its
    // unreached pixels count as transparent too. Only x 0 and 2 of row 0 take table[1].
    partial.transparent = 2;
    writeBytes(dir.file("shortover.gif"), gifFile(4, 2, table, {whole, partial}));
    expectLoads(dir.file("shortover.gif"), 4, 2,
                [&](int x, int y) { return y == 0 && (x == 0 || x == 2) ? table[1] : table[3]; });
}

// Sizes the decoder refuses or clips, and codes beyond the table.
TEST_F(GifTest, HostileSizesAndCodesFailOrStayInBounds)
{
    const std::vector<Rgb> table = colourTable(4);
    const GifImage image = solidImage(4, 4, 1);

    struct Case {
        const char* name;
        int screenWidth, screenHeight, width, height;
        const char* reason;
    } refused[] = {{"huge screen", 65535, 65535, 4, 4, "GIF: screen width x height too large"},
                   {"huge image", 4, 4, 65535, 65535, "GIF: image width x height too large"},
                   {"empty screen", 0, 0, 4, 4, "GIF: screen width or height below 1"},
                   {"empty image", 4, 4, 0, 3, "GIF: image width or height below 1"},
                   {"wide beyond the limit", 65535, 1024, 4, 4,
                    "GIF: screen width x height needs 512 MiB held whole, more than 256 MiB"}};
    // Each case reuses the 4 x 4 solid image, changing only the screen and image sizes that
    // gifFile writes.
    for (const Case& c : refused) {
        GifImage sized = image;
        sized.width = c.width;
        sized.height = c.height;
        writeBytes(dir.file("sized.gif"), gifFile(c.screenWidth, c.screenHeight, table, {sized}));
        EXPECT_EQ(refusal(dir.file("sized.gif")), c.reason) << c.name;
    }

    // An image reaching beyond the screen is drawn clipped to it.
    GifImage beyond = image;
    // At (2, 3) on a 4 x 4 screen, only x 2 to 3 of row 3 remain, and the rest of the screen stays
    // the mask colour.
    beyond.left = 2;
    beyond.top = 3;
    writeBytes(dir.file("beyond.gif"), gifFile(4, 4, table, {beyond}));
    expectLoads(dir.file("beyond.gif"), 4, 4,
                [&](int x, int y) { return x >= 2 && y >= 3 ? table[1] : maskColour; });

    // A code above the next free one (codes clear, 1, 7, end at 3 bits) decodes
    // as the previous string followed by its first pixel.
    std::string bytes = gifFile(4, 4, table, {image});
    // Finds the image descriptor and replaces everything from its minimum code size byte onward
    // with a hand-written stream.
    const size_t data = bytes.find(std::string("\x2C\0\0\0\0\x04\0\x04\0\0", 10)) + 10;
    bytes.replace(data, std::string::npos, std::string("\x02\x02\xCC\x0B\0;", 6));
    writeBytes(dir.file("codes.gif"), bytes);
    // Code 1 gives one pixel and code 7 gives that pixel twice, so x 0 to 2 of row 0 are colour 1
    // and the unreached rest is colour 0.
    expectLoads(dir.file("codes.gif"), 4, 4, [&](int x, int y) { return y == 0 && x < 3 ? table[1] : table[0]; });

    // The same codes with the data's sub-blocks ending before the end code.
    bytes.replace(data, std::string::npos, std::string("\x02\x01\xCC\0;", 5));
    writeBytes(dir.file("noend.gif"), bytes);
    EXPECT_EQ(refusal(dir.file("noend.gif")), "GIF: image data ends before its end code");
}

TEST_F(GifTest, TooManyImagesFail)
{
    const GifImage dot = solidImage(1, 1, 1);
    const std::vector<Rgb> table = colourTable(4);
    // Exactly gifMaxImages images still load; one more must be refused.
    writeBytes(dir.file("many.gif"), gifFile(1, 1, table, std::vector<GifImage>(gifMaxImages, dot)));
    BITMAP* loaded = loadAsIs(dir.file("many.gif"));
    EXPECT_NE(loaded, nullptr);
    if (loaded)
        destroy_bitmap(loaded);
    writeBytes(dir.file("toomany.gif"), gifFile(1, 1, table, std::vector<GifImage>(gifMaxImages + 1, dot)));
    EXPECT_EQ(refusal(dir.file("toomany.gif")), "GIF: more than 8192 images");
}

// Drawing at an offset on a larger 8-bit target touches only the logical screen's rectangle.
TEST_F(GifTest, RenderingStaysInsideTheScreenOnTheTarget)
{
    const std::vector<Rgb> table = colourTable(4);
    GifImage beyond = solidImage(6, 6, 2);
    beyond.left = 1;
    beyond.top = 1;
    writeBytes(dir.file("offset.gif"), gifFile(4, 3, table, {beyond}));
    GifAnimation* animation = readGifAnimation(dir.file("offset.gif").c_str());
    ASSERT_NE(animation, nullptr);

    // Cleared to 77 so that any pixel the render touches outside its rectangle is detected.
    BITMAP* target = create_bitmap_ex(8, 12, 12);
    clear_to_color(target, 77);
    PALETTE palette;
    for (int i = 0; i < 256; i++)
        palette[i] = RGB{uint8_t(i / 4), uint8_t(i / 4), uint8_t(i / 4), 0};
    // A grey palette is selected only around the render call and unselected right after.
    select_palette(palette);
    // Draws the 4 x 3 screen at (5, 4) on the 12 x 12 target, covering x 5 to 8 and y 4 to 6. The
    // 6 x 6 image at (1, 1) is clipped to x 6 to 8 and y 5 to 6.
    renderGifFrame(animation, target, 0, 5, 4);
    unselect_palette();
    for (int y = 0; y < 12; y++)
        for (int x = 0; x < 12; x++) {
            const bool screen = x >= 5 && x < 9 && y >= 4 && y < 7;
            const bool image = screen && x >= 6 && y >= 5;
            const int got = getpixel(target, x, y);
            if (!screen)
                EXPECT_EQ(got, 77) << x << "," << y;
            else if (!image)
                EXPECT_EQ(got, 0) << x << "," << y;  // the 8-bit mask colour
            else
                EXPECT_NE(got, 77) << x << "," << y;
        }
    destroy_bitmap(target);
    destroyGifAnimation(animation);
}

}  // namespace
