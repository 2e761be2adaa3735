// The display mode on a private Xvfb: drawing into another client's window as
// the screensaver daemon and its settings app have it, following the window,
// sleeping while it cannot be seen, and ending as a display mode must.
#include "tests/support/case_name.h"
#include "tests/support/screensaver.h"
#include "tests/support/xserver.h"

#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

constexpr int screenWidth = 800;
constexpr int screenHeight = 600;

struct Area {
    int x, y, w, h;
};

// A pixel the engine painted: its colours stop at 252, so neither black nor the
// pure white of xev's window background (or of the root window's weave).
bool paintedPixel(unsigned pixel)
{
    return pixel != 0 && pixel != 0xffffff;
}

class WindowRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"xdotool", "xev", "xwininfo", "import"})
            if (!haveProgram(tool))
                GTEST_SKIP() << "no " << tool;
        server = std::make_unique<XServer>("-screen 0 800x600x24");
        if (!server->running())
            GTEST_SKIP() << "no Xvfb";
    }
    void TearDown() override
    {
        runs.clear();
        windowOwners.clear();
        server.reset();
    }

    std::string output(const std::string& command) const
    {
        const std::string file = home.file("output");
        if (server->run(command + " >'" + file + "' 2>/dev/null") != 0)
            return "";
        return readFile(file);
    }
    // A plain window of another client (xev: a window with one small child in
    // its top left corner) at `area`; returns its id in hex.
    std::string otherWindow(const Area& a)
    {
        const std::string name = "pane" + std::to_string(windowOwners.size());
        std::ostringstream geometry;
        geometry << a.w << "x" << a.h << "+" << a.x << "+" << a.y;
        windowOwners.push_back(std::make_unique<StartedProgram>("DISPLAY=" + server->display() + " exec xev -geometry " +
                                                                geometry.str() + " -name " + name + " >/dev/null 2>&1"));
        std::string id;
        waitUntil(10, [&] {
            id = output("xdotool search --onlyvisible --name '^" + name + "$'");
            return !id.empty();
        });
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", std::strtoul(id.c_str(), nullptr, 10));
        return id.empty() ? "" : hex;
    }
    BackgroundRun& start(const std::string& arguments, const std::string& setUp = "")
    {
        runs.push_back(std::make_unique<BackgroundRun>(home, "run" + std::to_string(runs.size()),
                                                       server->display(), arguments, setUp));
        return *runs.back();
    }
    // Pixels of `area` in a screenshot that the engine painted (-1: no screenshot).
    int painted(const Area& a, const std::string& shot) const
    {
        if (shot.empty())
            return -1;
        int count = 0;
        for (int y = a.y; y < a.y + a.h; y++)
            for (int x = a.x; x < a.x + a.w; x++)
                count += paintedPixel(pixelAt(shot, screenWidth, x, y));
        return count;
    }
    int painted(const Area& a) const { return painted(a, server->screenshot(screenWidth, screenHeight)); }
    // Pixels of `area` that are not black (-1: no screenshot).
    int notBlack(const Area& a) const
    {
        const std::string shot = server->screenshot(screenWidth, screenHeight);
        if (shot.empty())
            return -1;
        int count = 0;
        for (int y = a.y; y < a.y + a.h; y++)
            for (int x = a.x; x < a.x + a.w; x++)
                count += pixelAt(shot, screenWidth, x, y) != 0;
        return count;
    }
    // Waits until `area` shows at least `pixels` painted pixels.
    // The bound is generous: a loaded machine running other display tests
    // beside this one may keep a first frame waiting for seconds.
    bool becomesPainted(const Area& a, int pixels = 300, double seconds = 20) const
    {
        return waitUntil(seconds, [&] { return painted(a) >= pixels; });
    }
    int topLevelWindows() const
    {
        std::istringstream lines(output("xwininfo -root -children"));
        int count = 0;
        for (std::string line; std::getline(lines, line);)
            count += line.find("  0x") == 0 || line.find("     0x") == 0;
        return count;
    }

    TempDir home;
    std::unique_ptr<XServer> server;
    std::vector<std::unique_ptr<BackgroundRun>> runs;
    std::vector<std::unique_ptr<StartedProgram>> windowOwners;
};


TEST_F(WindowRunTest, PaintsTheSettingsAppsPreviewFollowsItsSizeAndEndsWithIt)
{
    const Area pane{100, 100, 400, 300};
    const std::string window = otherWindow(pane);
    ASSERT_FALSE(window.empty());
    const int windowsBefore = topLevelWindows();
    BackgroundRun& run = start("--root --window-id " + window, "export XSCREENSAVER_WINDOW=" + window);

    // Away from xev's own small child window in the top left corner.
    const Area inside{pane.x + 100, pane.y + 10, 290, 280};
    EXPECT_TRUE(becomesPainted(inside)) << run.errors();
    EXPECT_EQ(topLevelWindows(), windowsBefore) << "the display mode mapped a window of its own";
    // Nothing outside the pane (and xev's border of 2 pixels).
    EXPECT_EQ(notBlack({pane.x + pane.w + 4, 0, screenWidth - pane.x - pane.w - 4, screenHeight}), 0);

    ASSERT_EQ(server->run("xdotool windowsize " + window + " 640 480"), 0);
    const Area grown{pane.x + 420, pane.y + 320, 200, 140};
    EXPECT_TRUE(becomesPainted(grown, 500)) << "the picture did not follow the window's size";

    ASSERT_EQ(server->run("xdotool windowkill " + window), 0);
    EXPECT_EQ(run.exitStatus(3), 0);
    EXPECT_EQ(run.errors(), "");
}

TEST_F(WindowRunTest, WideAndTallWindowsShowTheWholeFrameBetweenBlackBars)
{
    const Area wide{0, 0, 600, 200}, tall{0, 250, 200, 340};
    for (const Area& a : {wide, tall})
        start("--window-id " + otherWindow(a));
    ASSERT_TRUE(becomesPainted({200, 40, 200, 120}));  // the frame, 267 x 200, in the middle of the wide one
    ASSERT_TRUE(waitUntil(10, [&] { return painted({5, 250 + 100, 190, 140}) > 300; }));
    // Bars: left and right of the wide window's frame (267 x 200 from x = 166),
    // above and below the tall one's (200 x 150 from y = 95), clear of xev's
    // child window in the top left corner.
    EXPECT_EQ(notBlack({70, 0, 90, 200}) + notBlack({440, 0, 160, 200}), 0);
    EXPECT_EQ(notBlack({70, 250, 130, 90}) + notBlack({0, 250 + 250, 200, 90}), 0);
}

TEST_F(WindowRunTest, ShrunkToOnePixelAndBackGoesOnPainting)
{
    const Area pane{50, 50, 320, 240};
    const std::string window = otherWindow(pane);
    BackgroundRun& run = start("--window-id " + window);
    ASSERT_TRUE(becomesPainted({pane.x + 100, pane.y + 10, 200, 200}));
    ASSERT_EQ(server->run("xdotool windowsize " + window + " 1 1"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(server->run("xdotool windowsize " + window + " 320 240"), 0);
    EXPECT_TRUE(becomesPainted({pane.x + 100, pane.y + 10, 200, 200}));
    EXPECT_FALSE(run.finished()) << run.errors();
    EXPECT_EQ(run.errors(), "");
}

// A 3840 x 2160 monitor: the frame scaled by 4.5 between bars of 480 columns.
TEST(LargeMonitorTest, FillsTheHeightBetweenBars)
{
    if (!haveProgram("import"))
        GTEST_SKIP() << "no ImageMagick";
    XServer server("-screen 0 3840x2160x24");
    if (!server.running())
        GTEST_SKIP() << "no Xvfb";
    TempDir home;
    BackgroundRun run(home, "run", server.display(), "--root --no-image --shapes");
    std::string shot;
    int inside = 0, bars = 0;
    waitUntil(15, [&] {
        shot = server.screenshot(3840, 2160);
        inside = bars = 0;
        for (int y = 0; y < 2160 && !shot.empty(); y += 4)
            for (int x = 0; x < 3840; x += 4)
                (x >= 480 && x < 3360 ? inside : bars) += pixelAt(shot, 3840, x, y) != 0;
        inside = 0;
        for (int y = 0; y < 2160 && !shot.empty(); y += 4)
            for (int x = 480; x < 3360; x += 4)
                inside += paintedPixel(pixelAt(shot, 3840, x, y));
        return inside > 300;
    });
    EXPECT_GT(inside, 300) << run.errors();
    EXPECT_EQ(bars, 0);
    EXPECT_FALSE(run.finished()) << run.errors();
}

// The signal, by name.
struct SignalCase {
    const char* name;
    int signal;
};

class EndingSignalTest : public WindowRunTest, public testing::WithParamInterface<SignalCase> {};

TEST_P(EndingSignalTest, EndsWithZeroWithinASecond)
{
    BackgroundRun& run = start("--root --window-id " + otherWindow({0, 0, 300, 225}));
    ASSERT_TRUE(becomesPainted({100, 10, 190, 200}));
    ASSERT_TRUE(run.signal(GetParam().signal));
    EXPECT_EQ(run.exitStatus(1.0), 0);
    EXPECT_EQ(run.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignalTest, testing::Values(SignalCase{"TERM", SIGTERM}, SignalCase{"INT", SIGINT}), CaseName());

struct RefusedCase {
    const char* name;
    const char* arguments;
    int status;
};

class RefusedTest : public WindowRunTest, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedTest, OneLineAndANonZeroExit)
{
    BackgroundRun& run = start(GetParam().arguments);
    EXPECT_EQ(run.exitStatus(5), GetParam().status);
    const std::string errors = run.errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RefusedTest,
    testing::Values(RefusedCase{"Zero", "--window-id 0", 1}, RefusedCase{"Negative", "--window-id -5", 1},
                    RefusedCase{"NotANumber", "--root --window-id 0xzz", 1},
                    RefusedCase{"NotAWindow", "--root --window-id 0x3fffff0", 2},
                    RefusedCase{"NoDisplay", "--root --display :99999", 2}),
    CaseName());

TEST_F(WindowRunTest, GarbageInXScreenSaverWindowWarnsAndDrawsOnTheRoot)
{
    BackgroundRun& run = start("--root", "export XSCREENSAVER_WINDOW=garbage");
    EXPECT_TRUE(becomesPainted({0, 0, screenWidth, screenHeight}, 300)) << run.errors();
    ASSERT_TRUE(run.signal(SIGTERM));
    EXPECT_EQ(run.exitStatus(2), 0);
    EXPECT_NE(run.errors().find("XSCREENSAVER_WINDOW"), std::string::npos) << run.errors();
    EXPECT_EQ(run.errors().find('\n'), run.errors().size() - 1) << run.errors();
}

TEST_F(WindowRunTest, OwnWindowEndsWhenItIsClosed)
{
    BackgroundRun& run = start("--window --no-image");
    std::string id;
    ASSERT_TRUE(waitUntil(10, [&] {
        id = output("xdotool search --onlyvisible --name '^Marbleflow$'");
        return !id.empty();
    })) << run.errors();
    id = id.substr(0, id.find('\n'));
    EXPECT_EQ(output("xdotool getwindowgeometry " + id).find("Geometry: 640x480") != std::string::npos, true);
    ASSERT_EQ(server->run("xdotool windowclose " + id), 0);
    EXPECT_EQ(run.exitStatus(3), 0);
    EXPECT_EQ(run.errors(), "");
}

TEST_F(WindowRunTest, AnImageThatDoesNotLoadGivesAnEmptyCanvasThatTheShapesPaint)
{
    std::ofstream(home.file("broken.png")) << "not a picture";
    const Area pane{0, 0, 400, 300};
    BackgroundRun& run = start("--window-id " + otherWindow(pane) + " --image broken.png --shapes --no-presets");
    EXPECT_TRUE(becomesPainted({100, 10, 290, 280}, 200)) << run.errors();
    EXPECT_FALSE(run.finished());
    // The user (or the daemon's log) learns why.
    EXPECT_EQ(run.errors(), "marbleflow: cannot show the picture \"broken.png\": PNG: not a PNG file\n");
}

TEST_F(WindowRunTest, FpsShowsItsFiguresInTheLowerLeftCorner)
{
    // The engine's colours never reach pure white; the figures are white.
    const Area plain{0, 0, 400, 300}, withFps{400, 300, 400, 300};
    start("--window-id " + otherWindow(plain));
    start("--window-id " + otherWindow(withFps) + " --fps");
    const auto white = [&](const Area& a) {
        const std::string shot = server->screenshot(screenWidth, screenHeight);
        int count = 0;
        for (int y = a.y + a.h - 40; y < a.y + a.h; y++)
            for (int x = a.x; x < a.x + 120; x++)
                count += !shot.empty() && pixelAt(shot, screenWidth, x, y) == 0xffffff;
        return count;
    };
    EXPECT_TRUE(waitUntil(10, [&] { return white(withFps) > 50; }));
    EXPECT_EQ(white(plain), 0);
}

TEST_F(WindowRunTest, RunsStartedTogetherPaintDifferentPictures)
{
    const Area left{0, 0, 400, 300}, right{400, 0, 400, 300};
    const std::string a = otherWindow(left), b = otherWindow(right);
    // One right after the other: the same second, as the daemon starts them.
    start("--window-id " + a + " --no-presets --no-image");
    start("--window-id " + b + " --no-presets --no-image");
    ASSERT_TRUE(becomesPainted({100, 10, 290, 280}) && becomesPainted({500, 10, 290, 280}));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const std::string shot = server->screenshot(screenWidth, screenHeight);
    int differing = 0;
    for (int y = 10; y < 290; y++)
        for (int x = 100; x < 390; x++)
            differing += pixelAt(shot, screenWidth, x, y) != pixelAt(shot, screenWidth, x + 400, y);
    // Pictures from one seed differ only where one run is a pass or two ahead.
    EXPECT_GT(differing, 290 * 280 / 20);
}

// A host starting two savers for one window in quick succession (MATE and
// Xfce on a theme change): both run, each ends on SIGTERM, nothing is left.
TEST_F(WindowRunTest, TwoStartedOnOneWindowBothRunAndLeaveNothing)
{
    const Area pane{0, 0, 400, 300};
    const std::string window = otherWindow(pane);
    BackgroundRun& first = start("--root --window-id " + window);
    BackgroundRun& second = start("--root --window-id " + window);
    ASSERT_TRUE(becomesPainted({100, 10, 290, 280}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(first.finished()) << first.errors();
    EXPECT_FALSE(second.finished()) << second.errors();
    ASSERT_TRUE(first.signal(SIGTERM));
    EXPECT_EQ(first.exitStatus(3), 0);
    EXPECT_TRUE(becomesPainted({100, 10, 290, 280})) << "the second one stopped painting";
    ASSERT_TRUE(second.signal(SIGTERM));
    EXPECT_EQ(second.exitStatus(3), 0);
    EXPECT_EQ(first.errors() + second.errors(), "");
    // Neither takes the full-screen run's lock (its runtime folder is the home here).
    EXPECT_EQ(runCommand("cd '" + home.path() + "' && ! ls -A | grep -q '\\.lock$'"), 0);
}

struct CountCase {
    const char* name;
    int count;
};

class SideBySideTest : public WindowRunTest, public testing::WithParamInterface<CountCase> {};

TEST_P(SideBySideTest, EachPaintsAndEachEndsOnTerm)
{
    const int count = GetParam().count;
    std::vector<Area> panes;
    for (int i = 0; i < count; i++)
        panes.push_back({(i % 4) * 200, (i / 4) * 160, 200, 150});
    for (const Area& pane : panes)
        start("--root --window-id " + otherWindow(pane));
    for (const Area& pane : panes)
        EXPECT_TRUE(becomesPainted({pane.x + 70, pane.y + 5, 125, 140}, 200, 20)) << pane.x << "," << pane.y;
    for (const auto& run : runs)
        ASSERT_TRUE(run->signal(SIGTERM));
    for (const auto& run : runs) {
        EXPECT_EQ(run->exitStatus(3), 0);
        EXPECT_EQ(run->errors(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Processes, SideBySideTest,
                         testing::Values(CountCase{"Two", 2}, CountCase{"Four", 4}, CountCase{"Eight", 8}), CaseName());

struct HiddenCase {
    const char* name;
    const char* hide;  // {W} is the window, {C} a window covering it
    const char* show;
};

class HiddenTest : public WindowRunTest, public testing::WithParamInterface<HiddenCase> {};

// Five seconds unseen cost next to nothing, then the picture goes on.
TEST_P(HiddenTest, SleepsUntilItCanBeSeenAgain)
{
    const Area pane{0, 0, 400, 300};
    const std::string window = otherWindow(pane);
    BackgroundRun& run = start("--window-id " + window);
    ASSERT_TRUE(becomesPainted({100, 10, 290, 280}));
    const auto substitute = [&](std::string command, const std::string& cover) {
        for (size_t at; (at = command.find("{W}")) != std::string::npos;)
            command.replace(at, 3, window);
        for (size_t at; (at = command.find("{C}")) != std::string::npos;)
            command.replace(at, 3, cover);
        return command;
    };
    std::string cover;
    if (std::string(GetParam().hide).find("{C}") != std::string::npos)
        cover = otherWindow({0, 0, 400, 300});  // xev's windows come up on top
    ASSERT_EQ(server->run(substitute(GetParam().hide, cover)), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long before = run.cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const long used = run.cpuTicks() - before;
    // A tick is 10 ms: painting takes several per second, sleeping none.
    EXPECT_LE(used, 5) << "ticks used while unseen";

    ASSERT_EQ(server->run(substitute(GetParam().show, cover)), 0);
    const auto paneShot = [&] {
        const std::string shot = server->screenshot(screenWidth, screenHeight);
        return shot.empty() ? shot : shot.substr(0, size_t(screenWidth) * 300 * 3);
    };
    std::string last = paneShot();
    EXPECT_TRUE(waitUntil(5, [&] {
        const std::string now = paneShot();
        const bool moving = painted({100, 10, 290, 280}, now) > 300 && now != last;
        last = now;
        return moving;
    })) << "the picture did not go on";
    EXPECT_FALSE(run.finished()) << run.errors();
}

TEST_F(WindowRunTest, DestroyedWhileAsleepEndsWithinASecond)
{
    const std::string window = otherWindow({0, 0, 400, 300});
    BackgroundRun& run = start("--root --window-id " + window);
    ASSERT_TRUE(becomesPainted({100, 10, 290, 280}));
    ASSERT_EQ(server->run("xdotool windowunmap " + window), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(server->run("xdotool windowkill " + window), 0);
    EXPECT_EQ(run.exitStatus(1.0), 0);
    EXPECT_EQ(run.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, HiddenTest,
    testing::Values(HiddenCase{"Unmapped", "xdotool windowunmap {W}", "xdotool windowmap {W}"},
                    HiddenCase{"Covered", "xdotool windowmap {C}", "xdotool windowunmap {C}"}),
    CaseName());

}  // namespace
