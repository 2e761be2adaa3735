// The preview pane on a private Xvfb, in a parent window of another client
// (xmessage), resized and destroyed with xdotool.
#include "tests/support/case_name.h"
#include "tests/support/screensaver.h"
#include "tests/support/xserver.h"

#include <sstream>

namespace {

// x and y start at -1, so a window whose xwininfo output lacks those lines cannot pass a check for
// 0.
struct Geometry {
    int width = 0, height = 0, x = -1, y = -1;
};

class PreviewTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!haveProgram("xdotool") || !haveProgram("xwininfo") || !haveProgram("xmessage") || !haveProgram("import"))
            GTEST_SKIP() << "no xdotool, x11-utils or ImageMagick";
        // The screen size must match the 800 x 600 that notBlack asks of the screenshot and passes
        // to pixelAt.
        server = std::make_unique<XServer>("-screen 0 800x600x24");
        if (!server->running())
            GTEST_SKIP() << "no Xvfb";
    }
    void TearDown() override
    {
        // The run is released before the server, the reverse of the order they are made in.
        run.reset();
        server.reset();
    }

    // The direct children of `window`, as xwininfo lists them.
    std::vector<std::string> children(const std::string& window) const
    {
        std::istringstream lines(server->output("xwininfo -children -id " + window));
        std::vector<std::string> found;
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find("0x");
            // Only window lines are kept: lines with "0x" that are headers ("Root", "Parent", "N
            // children") are skipped, and the id runs up to the next space.
            if (at != std::string::npos && line.find("child") == std::string::npos &&
                line.find("Parent") == std::string::npos && line.find("Root") == std::string::npos)
                found.push_back(line.substr(at, line.find(' ', at) - at));
        }
        return found;
    }
    Geometry geometry(const std::string& window) const
    {
        std::istringstream lines(server->output("xwininfo -id " + window));
        Geometry g;
        for (std::string line; std::getline(lines, line);) {
            // Each sscanf writes only when the line matches its literal prefix, so other lines
            // leave the field as it was.
            std::sscanf(line.c_str(), " Width: %d", &g.width);
            std::sscanf(line.c_str(), " Height: %d", &g.height);
            std::sscanf(line.c_str(), " Relative upper-left X: %d", &g.x);
            std::sscanf(line.c_str(), " Relative upper-left Y: %d", &g.y);
        }
        return g;
    }
    // Pixels of the screen area (x, y, w, h) that are not black.
    int notBlack(int x, int y, int w, int h) const
    {
        const std::string shot = server->screenshot(800, 600);
        // -1 never equals 0, so a failed screenshot makes the black-pane waits time out rather
        // than pass.
        if (shot.empty())
            return -1;
        int count = 0;
        for (int row = y; row < y + h; row++)
            for (int column = x; column < x + w; column++)
                count += pixelAt(shot, 800, column, row) != 0;
        return count;
    }

    TempDir home;
    std::unique_ptr<XServer> server;
    std::unique_ptr<BackgroundRun> run;
};

TEST_F(PreviewTest, BlackPaneCoversItsParentFollowsItsSizeAndEndsWithIt)
{
    const std::string parent = server->showOtherWindow("152x112+40+30");
    ASSERT_FALSE(parent.empty());
    // Children present before the run are remembered, so the pane is whichever child appears after
    // it.
    const std::vector<std::string> before = children(parent);
    // xwininfo ids are hex; base 0 lets stoul read the "0x" prefix, and /p receives the decimal
    // form, e.g. "0x400001" becomes 4194305.
    run = std::make_unique<BackgroundRun>(home, "preview", server->display(), "/p " + std::to_string(std::stoul(parent, nullptr, 0)));

    std::string pane;
    ASSERT_TRUE(waitUntil(10, [&] {
        for (const std::string& child : children(parent))
            if (std::find(before.begin(), before.end(), child) == before.end())
                pane = child;
        // Also stops when the program has already exited, so a failed start ends the wait early
        // and the assert below shows its errors.
        return !pane.empty() || run->finished();
    }));
    ASSERT_FALSE(pane.empty()) << run->errors();
    Geometry g = geometry(pane);
    EXPECT_EQ(g.width, 152);
    EXPECT_EQ(g.height, 112);
    EXPECT_EQ(g.x, 0);
    EXPECT_EQ(g.y, 0);
    // The parent sits at (40, 30) on screen, so this is exactly the pane's area.
    EXPECT_TRUE(waitUntil(10, [&] { return notBlack(40, 30, 152, 112) == 0; }));

    ASSERT_EQ(server->run("xdotool windowsize " + parent + " 300 200"), 0);
    EXPECT_TRUE(waitUntil(10, [&] {
        g = geometry(pane);
        return g.width == 300 && g.height == 200;
    })) << g.width << " x " << g.height;
    EXPECT_TRUE(waitUntil(10, [&] { return notBlack(40, 30, 300, 200) == 0; }));
    // Resizing must not end the preview; only the parent's destruction below should.
    EXPECT_FALSE(run->finished());

    ASSERT_EQ(server->run("xdotool windowkill " + parent), 0);
    // Killing the parent window must end the program cleanly, with status 0 and nothing on
    // standard error.
    EXPECT_EQ(run->exitStatus(), 0);
    EXPECT_EQ(run->errors(), "");
}

struct RefusedCase {
    const char* name;
    const char* arguments;
};

// Reuses PreviewTest's set-up, so these cases skip when it does and run against the same private
// server.
class PreviewRefusedTest : public PreviewTest, public testing::WithParamInterface<RefusedCase> {};

// Ends at once with a one-line message, never waiting for a window that is
// not there.
TEST_P(PreviewRefusedTest, WithoutAParentWindow)
{
    run = std::make_unique<BackgroundRun>(home, "preview", server->display(), GetParam().arguments);
    EXPECT_EQ(run->exitStatus(), 255);
    const std::string errors = run->errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
}

// Missing id, a colon with nothing after it, text, zero, negative, an id no window has, and the
// largest 32-bit value must all be refused at once.
INSTANTIATE_TEST_SUITE_P(Lines, PreviewRefusedTest,
                         testing::Values(RefusedCase{"NoWindow", "/p"}, RefusedCase{"ColonNoNumber", "/p:"},
                                         RefusedCase{"NotANumber", "/p:abc"}, RefusedCase{"WindowZero", "/p 0"},
                                         RefusedCase{"Negative", "/p:-5"},
                                         RefusedCase{"NoSuchWindow", "/p 123456789"},
                                         RefusedCase{"Largest32Bits", "/p:4294967295"}),
                         CaseName());

}  // namespace
