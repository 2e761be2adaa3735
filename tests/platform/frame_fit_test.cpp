// Where the frame goes and which filter scales it there, without a server.
#include "platform/frame_fit.h"

#include <gtest/gtest.h>

namespace {

// The frame is always 640 x 480. The case gives the shown size and the filter expected for it.
struct FilterCase {
    const char* what;
    int shownWidth, shownHeight;
    ScaleFilter filter;
};

class ScaleFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(ScaleFilterTest, ChosenByScale)
{
    const FilterCase& c = GetParam();
    EXPECT_EQ(scaleFilterFor(640, 480, c.shownWidth, c.shownHeight), c.filter) << c.what;
}

constexpr ScaleFilter nearest = ScaleFilter::nearest, bilinear = ScaleFilter::bilinear;

// Nearest is chosen when both axes scale by the same factor and that factor is a whole number or
// at least 2. Bilinear is chosen for unequal axes, for factors between 1 and 2, and for factors
// below 1.
INSTANTIATE_TEST_SUITE_P(
    Scales, ScaleFilterTest,
    testing::Values(
        // Whole scales: every frame pixel the same square of shown pixels.
        FilterCase{"1x, the frame as it is", 640, 480, nearest},
        FilterCase{"2x, 1280 x 1024 and 1280 x 960", 1280, 960, nearest},
        FilterCase{"3x, 2560 x 1440", 1920, 1440, nearest},
        FilterCase{"4x", 2560, 1920, nearest},
        // Fractional scales of 2 and more: uneven widths of 2 and 3 (or 4 and 5) shown pixels.
        FilterCase{"2.25x, 1920 x 1080", 1440, 1080, nearest},
        FilterCase{"4.5x, 3840 x 2160", 2880, 2160, nearest},
        FilterCase{"2x wide, a row short of it high", 1280, 959, bilinear},
        FilterCase{"just under 2x", 1279, 959, bilinear},
        // Between 1 and 2 some frame pixels would show twice as wide as their neighbours.
        FilterCase{"1.04x, 1000 x 500", 666, 500, bilinear},
        FilterCase{"1.6x, 1024 x 768", 1024, 768, bilinear},
        FilterCase{"1x wide but taller", 640, 481, bilinear},
        // Below 1 nearest would drop whole rows and columns.
        FilterCase{"0.625x, a 400 x 300 preview", 400, 300, bilinear},
        FilterCase{"0.47x, the settings app's pane", 300, 225, bilinear},
        FilterCase{"one pixel", 1, 1, bilinear},
        FilterCase{"nothing shown", 0, 0, bilinear}),
    [](const testing::TestParamInfo<FilterCase>& c) { return "Case" + std::to_string(c.index); });

TEST(ScaleFilter, NoFrameGivesTheSmoothFilter)
{
    // A frame with no width or no height gives bilinear.
    EXPECT_EQ(scaleFilterFor(0, 480, 1280, 960), bilinear);
    EXPECT_EQ(scaleFilterFor(640, 0, 1280, 960), bilinear);
}

struct PlaceCase {
    FrameRect area;
    bool scaled;
    FrameRect place;
};

class PlaceFrameTest : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceFrameTest, CentredWithItsShapeKept)
{
    const PlaceCase& c = GetParam();
    // When scaled, the frame takes the largest 4:3 size inside the area and is centred in it. For
    // 1920 x 1080 the width is 1080 * 4 / 3 = 1440 and x is (1920 - 1440) / 2 = 240. For 1000 x
    // 500 the width rounds down to 666 and x is 167. The area's own offset is added, so the second
    // monitor gives 1920 + 480 = 2400. Unscaled, the frame keeps its 640 x 480 and is centred, for
    // example at (320, 272) in 1280 x 1024.
    const FrameRect r = placeFrame(c.area, 640, 480, c.scaled);
    EXPECT_EQ(r.x, c.place.x);
    EXPECT_EQ(r.y, c.place.y);
    EXPECT_EQ(r.w, c.place.w);
    EXPECT_EQ(r.h, c.place.h);
}

INSTANTIATE_TEST_SUITE_P(
    Areas, PlaceFrameTest,
    testing::Values(PlaceCase{{0, 0, 1280, 1024}, true, {0, 32, 1280, 960}},
                    PlaceCase{{0, 0, 1920, 1080}, true, {240, 0, 1440, 1080}},
                    PlaceCase{{1920, 0, 3840, 2160}, true, {2400, 0, 2880, 2160}},  // a second monitor
                    PlaceCase{{0, 0, 1000, 500}, true, {167, 0, 666, 500}},
                    PlaceCase{{0, 0, 400, 300}, true, {0, 0, 400, 300}},
                    PlaceCase{{0, 0, 1, 1}, true, {0, 0, 1, 1}},  // never below a pixel
                    PlaceCase{{0, 0, 1280, 1024}, false, {320, 272, 640, 480}}));

// Each monitor with a non-zero width and height gets its own place, and monitors with no area are
// skipped. With no monitor left, the frame is placed once on the whole screen. For 2560 x 1024
// that gives width 1365 and x (2560 - 1365) / 2 = 597.
TEST(PlaceOnMonitors, EachMonitorWithAnAreaAndTheScreenWhenNoneIsListed)
{
    const FrameRect screen = {0, 0, 2560, 1024};
    struct Case {
        const char* name;
        std::vector<FrameRect> monitors;
        std::vector<FrameRect> places;
    };
    const Case cases[] = {
        {"two side by side", {{0, 0, 1280, 1024}, {1280, 0, 1280, 1024}}, {{0, 32, 1280, 960}, {1280, 32, 1280, 960}}},
        {"none listed", {}, {{597, 0, 1365, 1024}}},
        {"only empty ones", {{0, 0, 0, 0}, {100, 0, 0, 768}}, {{597, 0, 1365, 1024}}},
        {"an empty one among them", {{0, 0, 0, 0}, {0, 0, 640, 480}}, {{0, 0, 640, 480}}},
    };
    for (const Case& c : cases) {
        const std::vector<FrameRect> places = placeOnMonitors(c.monitors, screen, 640, 480, true);
        // ASSERT here because the loop below indexes both lists by the same position.
        ASSERT_EQ(places.size(), c.places.size()) << c.name;
        for (size_t i = 0; i < places.size(); i++) {
            EXPECT_EQ(places[i].x, c.places[i].x) << c.name;
            EXPECT_EQ(places[i].y, c.places[i].y) << c.name;
            EXPECT_EQ(places[i].w, c.places[i].w) << c.name;
            EXPECT_EQ(places[i].h, c.places[i].h) << c.name;
        }
    }
}

}  // namespace
