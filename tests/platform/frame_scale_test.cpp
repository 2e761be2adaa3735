// The frame scaled into a picture by us: where the frame lands, the black
// around it, each filter's pixels, odd sizes.
#include "platform/frame_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct Pixels {
    Pixels(int w, int h, uint32_t fill) : width(w), height(h), data(size_t(w) * size_t(h), fill) {}
    PixelRows rows() { return {reinterpret_cast<unsigned char*>(data.data()), size_t(width) * 4, width, height}; }
    uint32_t at(int x, int y) const { return data[size_t(y) * size_t(width) + size_t(x)]; }
    int width, height;
    std::vector<uint32_t> data;
};

// A frame whose every pixel tells where it is: x in the low byte, y in the next.
Pixels numberedFrame(int width, int height)
{
    Pixels frame(width, height, 0);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            frame.data[size_t(y) * size_t(width) + size_t(x)] = uint32_t(x) | uint32_t(y) << 8;
    return frame;
}

TEST(FrameScaleTest, NearestTakesThePixelUnderEachCentreAndPaintsTheRestBlack)
{
    struct Case {
        const char* name;
        int pictureWidth, pictureHeight;
        FrameRect place;
    };
    const Case cases[] = {
        {"2x, no bars", 16, 12, {0, 0, 16, 12}},
        {"3x, bars left and right", 30, 18, {3, 0, 24, 18}},
        {"2.5x, bars above and below", 20, 22, {0, 1, 20, 15}},
        {"one pixel", 1, 1, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        Pixels frame = numberedFrame(8, 6);
        Pixels picture(c.pictureWidth, c.pictureHeight, 0xdeadbeef);
        scaleFrameInto(frame.rows(), picture.rows(), c.place, ScaleFilter::nearest);
        for (int y = 0; y < c.pictureHeight; y++)
            for (int x = 0; x < c.pictureWidth; x++) {
                const int px = x - c.place.x, py = y - c.place.y;
                const bool inside = px >= 0 && py >= 0 && px < c.place.w && py < c.place.h;
                const uint32_t wanted =
                    inside ? frame.at((2 * px + 1) * 8 / (2 * c.place.w), (2 * py + 1) * 6 / (2 * c.place.h)) : 0;
                ASSERT_EQ(picture.at(x, y), wanted) << c.name << " at " << x << "," << y;
            }
    }
}

TEST(FrameScaleTest, BilinearBlendsNeighboursAndHoldsTheEdges)
{
    // Two columns, black and white: 1.5x wide, the middle columns grey.
    Pixels frame(2, 1, 0);
    frame.data[1] = 0x00ffffff;
    Pixels picture(3, 1, 0xdeadbeef);
    scaleFrameInto(frame.rows(), picture.rows(), {0, 0, 3, 1}, ScaleFilter::bilinear);
    EXPECT_EQ(picture.at(0, 0), 0x00000000u);    // centre 0.33 - 0.5: held at the left edge
    EXPECT_EQ(picture.at(1, 0), 0x00808080u);    // centre half way
    EXPECT_EQ(picture.at(2, 0), 0x00ffffffu);    // held at the right edge
    // A single-colour frame stays that colour whatever the size.
    Pixels flat(640, 480, 0x00123456);
    Pixels large(1000, 750, 0);
    scaleFrameInto(flat.rows(), large.rows(), {0, 0, 1000, 750}, ScaleFilter::bilinear);
    for (uint32_t pixel : large.data)
        ASSERT_EQ(pixel, 0x00123456u);
}

}  // namespace
