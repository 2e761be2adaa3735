// The platform's full-screen window on a private Xvfb: where the frame lands,
// input, and the switch-out notice.
#include "platform/platform.h"
#include "tests/support/case_name.h"
#include "tests/support/xserver.h"

#include <allegro.h>

#include <csignal>
#include <cstdlib>

namespace {

struct Rect {
    int x, y, w, h;
};

// Opens the display on its own server and closes it after the test.
class DisplayTest : public testing::Test {
protected:
    void open(const std::string& serverArguments)
    {
        server = std::make_unique<XServer>(serverArguments);
        if (!server->running())
            GTEST_SKIP() << "no Xvfb";
        setenv("DISPLAY", server->display().c_str(), 1);
        std::string failure;
        ASSERT_TRUE(openDisplay(640, 480, failure)) << failure;
        ASSERT_NE(screen, nullptr);
    }
    void TearDown() override
    {
        closeDisplay();
        setSwitchOutCallback(nullptr);
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
        unsetenv("DISPLAY");
        server.reset();
    }
    std::unique_ptr<XServer> server;
};

// Each quadrant of the frame in its own colour, every channel different, so a
// misplaced quadrant or a swapped channel shows.
const unsigned quadrantColours[4] = {0xc8280a, 0x14b4f0, 0x3c8c64, 0xf0e6be};

void paintQuadrants()
{
    for (int q = 0; q < 4; q++) {
        const unsigned c = quadrantColours[q];
        const int x = (q % 2) * 320, y = (q / 2) * 240;
        rectfill(screen, x, y, x + 319, y + 239, makecol32(c >> 16, (c >> 8) & 0xff, c & 0xff));
    }
}

struct PlacementCase {
    const char* name;
    const char* server;
    int width, height;
    Rect frame;
};

class DisplayPlacementTest : public DisplayTest, public testing::WithParamInterface<PlacementCase> {};

TEST_P(DisplayPlacementTest, FrameFillsTheScreenCentredWithBlackBars)
{
    const PlacementCase& c = GetParam();
    open(c.server);
    if (IsSkipped())
        return;
    paintQuadrants();
    acquire_screen();
    release_screen();
    const std::string shot = server->screenshot(c.width, c.height);
    ASSERT_FALSE(shot.empty());

    const Rect& f = c.frame;
    int outsideNotBlack = 0;
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
            const bool inside = x >= f.x && x < f.x + f.w && y >= f.y && y < f.y + f.h;
            if (!inside && pixelAt(shot, c.width, x, y) != 0)
                outsideNotBlack++;
        }
    EXPECT_EQ(outsideNotBlack, 0);
    for (int q = 0; q < 4; q++) {
        const int x = f.x + f.w / 4 + (q % 2) * f.w / 2, y = f.y + f.h / 4 + (q / 2) * f.h / 2;
        EXPECT_EQ(pixelAt(shot, c.width, x, y), quadrantColours[q]) << "quadrant " << q;
    }
    // The frame reaches its rectangle's edges.
    EXPECT_EQ(pixelAt(shot, c.width, f.x, f.y), quadrantColours[0]);
    EXPECT_EQ(pixelAt(shot, c.width, f.x + f.w - 1, f.y + f.h - 1), quadrantColours[3]);
}

INSTANTIATE_TEST_SUITE_P(
    Servers, DisplayPlacementTest,
    testing::Values(PlacementCase{"Screen1280x1024", "-screen 0 1280x1024x24", 1280, 1024, {0, 32, 1280, 960}},
                    PlacementCase{"Screen1000x500WithoutShm", "-screen 0 1000x500x24 -extension MIT-SHM", 1000, 500,
                                  {167, 0, 666, 500}},
                    PlacementCase{"Screen1280x1024WithoutRandr", "-screen 0 1280x1024x24 -extension RANDR", 1280,
                                  1024, {0, 32, 1280, 960}},
                    // No XRender: the frame at its own size.
                    PlacementCase{"Screen1280x1024WithoutRender", "-screen 0 1280x1024x24 -extension RENDER", 1280,
                                  1024, {320, 272, 640, 480}}),
    CaseName());

// A frame of single-pixel checks, shown at a whole scale: every frame pixel
// must come out as a square of its own colour, with no blend of its neighbours.
struct CrispCase {
    const char* name;
    const char* server;
    int width, height;
    Rect frame;
    int scale;
};

class CrispPixelsTest : public DisplayTest, public testing::WithParamInterface<CrispCase> {};

TEST_P(CrispPixelsTest, EachFramePixelIsASquareOfItsOwnColour)
{
    const CrispCase& c = GetParam();
    open(c.server);
    if (IsSkipped())
        return;
    const unsigned colours[2] = {quadrantColours[0], quadrantColours[1]};
    acquire_screen();
    for (int y = 0; y < 480; y++)
        for (int x = 0; x < 640; x++) {
            const unsigned colour = colours[(x + y) % 2];
            putpixel(screen, x, y, makecol32(colour >> 16, (colour >> 8) & 0xff, colour & 0xff));
        }
    release_screen();
    const std::string shot = server->screenshot(c.width, c.height);
    ASSERT_FALSE(shot.empty());
    const Rect& f = c.frame;
    int wrong = 0;
    for (int y = f.y; y < f.y + f.h; y++)
        for (int x = f.x; x < f.x + f.w; x++)
            wrong += pixelAt(shot, c.width, x, y) != colours[((x - f.x) / c.scale + (y - f.y) / c.scale) % 2];
    EXPECT_EQ(wrong, 0) << "of " << f.w * f.h << " shown pixels";
}

INSTANTIATE_TEST_SUITE_P(Scales, CrispPixelsTest,
                         testing::Values(
                             CrispCase{"Times2", "-screen 0 1280x1024x24", 1280, 1024, {0, 32, 1280, 960}, 2},
                             CrispCase{"Times3", "-screen 0 1920x1440x24", 1920, 1440, {0, 0, 1920, 1440}, 3}),
                         CaseName());

std::atomic<int> switchOuts{0};

TEST_F(DisplayTest, InputFromTheWindow)
{
    open("-screen 0 1280x1024x24");
    if (IsSkipped())
        return;
    EXPECT_EQ(mouse_x, 640);  // Xvfb starts the pointer in the middle
    EXPECT_EQ(mouse_y, 512);
    EXPECT_FALSE(keypressed());

    ASSERT_EQ(server->run("xdotool keydown Shift_L"), 0);
    EXPECT_TRUE(waitUntil(5, [] { return !keypressed() && (key_shifts & KB_SHIFT_FLAG); }));
    ASSERT_EQ(server->run("xdotool keyup Shift_L"), 0);
    EXPECT_TRUE(waitUntil(5, [] { return !keypressed() && !(key_shifts & KB_SHIFT_FLAG); }));
    EXPECT_FALSE(keypressed()) << "Shift alone is no key press";

    ASSERT_EQ(server->run("xdotool mousemove 100 200"), 0);
    EXPECT_TRUE(waitUntil(5, [] { return !keypressed() && mouse_x == 100 && mouse_y == 200; }));

    // A click comes and goes at once, yet the button is seen down.
    ASSERT_EQ(server->run("xdotool click 3"), 0);
    EXPECT_TRUE(waitUntil(5, [] { return !keypressed() && mouse_b == 2; }));
    EXPECT_TRUE(waitUntil(5, [] { return !keypressed() && mouse_b == 0; }));

    ASSERT_EQ(server->run("xdotool key a"), 0);
    EXPECT_TRUE(waitUntil(5, [] { return keypressed() != 0; }));
}

// The display open, with the switch-out notice counted.
class SwitchOutTest : public DisplayTest {
protected:
    void SetUp() override
    {
        open("-screen 0 800x600x24");
        switchOuts = 0;
        setSwitchOutCallback([] { switchOuts++; });
    }
};

// Unmapped, the window cannot be seen, yet the run keeps the keyboard and the
// pointer (on the root) so that input still ends it; mapped again, it is seen.
TEST_F(SwitchOutTest, UnmappingTheWindowHidesItAndKeepsTheInput)
{
    EXPECT_TRUE(canBeSeen());
    ASSERT_EQ(server->run("xdotool search --name '^Marbleflow Screensaver$' windowunmap"), 0);
    EXPECT_TRUE(waitUntil(5, [] { return !canBeSeen(); }));
    EXPECT_FALSE(keypressed());
    ASSERT_EQ(server->run("xdotool mousemove 100 200"), 0);
    EXPECT_TRUE(waitUntil(5, [] { return !keypressed() && mouse_x == 100 && mouse_y == 200; }));
    ASSERT_EQ(server->run("xdotool key a"), 0);
    EXPECT_TRUE(waitUntil(5, [] { return keypressed() != 0; }));
    EXPECT_EQ(switchOuts, 0);

    ASSERT_EQ(server->run("xdotool search --name '^Marbleflow Screensaver$' windowmap"), 0);
    EXPECT_TRUE(waitUntil(5, [] { return canBeSeen(); }));
    EXPECT_EQ(switchOuts, 0);
}

TEST_F(SwitchOutTest, LosingTheConnectionSwitchesOut)
{
    server->kill();
    EXPECT_TRUE(waitUntil(5, [] {
        acquire_screen();
        release_screen();
        keypressed();
        return switchOuts > 0;
    }));
}

}  // namespace
