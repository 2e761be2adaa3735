// On weston, which offers no layer shell: the full-screen run goes through
// Xwayland and its picture is opaque wherever it paints (weston reads the
// window's free byte as alpha); asked to go natively, it says why it cannot.
#include "tests/support/weston.h"

#include <memory>

namespace {

class WestonTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!haveProgram("weston"))
            GTEST_SKIP() << "no weston";
        session = std::make_unique<HeadlessWeston>(width, height);
        ASSERT_TRUE(session->running()) << session->failure();
    }
    static constexpr int width = 1024, height = 768;
    // Weston's panel lies above every window along the top.
    static constexpr int belowPanel = 40;
    std::unique_ptr<HeadlessWeston> session;
};

// Of the pixels below the panel: how many differ from `before`, and how many are not opaque.
struct ShotCount {
    int changed = 0, seeThrough = 0;
};

ShotCount countBelowPanel(const std::string& shot, const std::string& before, int width, int from)
{
    ShotCount count;
    for (size_t i = size_t(from) * size_t(width) * 4; i + 3 < shot.size(); i += 4) {
        count.changed += shot.compare(i, 3, before, i, 3) != 0;
        count.seeThrough += uint8_t(shot[i + 3]) != 255;
    }
    return count;
}

TEST_F(WestonTest, FullScreenRunThroughXwaylandIsOpaque)
{
    const std::string before = session->screenshot();
    ASSERT_FALSE(before.empty());
    session->start("run", "./marbleflow /s");
    const int pixels = width * (height - belowPanel);
    std::string shot;
    // The window covers the desktop at once; the picture comes a moment later.
    ASSERT_TRUE(waitUntil(15, [&] {
        shot = session->screenshot();
        return !shot.empty() && countBelowPanel(shot, before, width, belowPanel).changed > pixels * 9 / 10;
    })) << "the run never covered the desktop: " << session->errors("run");
    EXPECT_EQ(countBelowPanel(shot, before, width, belowPanel).seeThrough, 0);
}

TEST_F(WestonTest, NativeRunAskedForSaysWhyNot)
{
    EXPECT_EQ(session->run("MARBLEFLOW_BACKEND=wayland ./marbleflow /s 2>forced.err"), 255);
    EXPECT_EQ(readFile(session->file("forced.err")),
              "marbleflow: MARBLEFLOW_BACKEND=wayland: the Wayland compositor offers no layer shell "
              "(zwlr_layer_shell_v1)\n");
}

}  // namespace
