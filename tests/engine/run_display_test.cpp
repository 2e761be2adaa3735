// The screensaver as a user meets it, on a private Xvfb with a white root
// window, driven by xdotool.
#include "tests/support/case_name.h"
#include "tests/support/screensaver.h"
#include "tests/support/xserver.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

namespace {

class FullScreenTest : public ScreensaverTest {
protected:
    void SetUp() override
    {
        if (!haveProgram("xdotool") || !haveProgram("import"))
            GTEST_SKIP() << "no xdotool or ImageMagick";
        server = std::make_unique<XServer>("-wr -screen 0 1280x1024x24");
        if (!server->running())
            GTEST_SKIP() << "no Xvfb";
    }
    void TearDown() override
    {
        runs.clear();
        server.reset();
    }

    // Starts "/s" in the background under `name`, and waits until its window is up.
    void start(const std::string& name)
    {
        runs[name] = std::make_unique<BackgroundRun>(home, name, server->display(), "/s");
        ASSERT_TRUE(waitUntil(10, [&] {
            return finished(name) ||
                   server->run("xdotool search --onlyvisible --name '^Marbleflow Screensaver$' >/dev/null 2>&1") == 0;
        })) << "no window";
        ASSERT_FALSE(finished(name)) << "ended at once: " << runs[name]->errors();
        // The window is up a moment before the run has recorded where the pointer was.
        std::this_thread::sleep_for(std::chrono::duration<double>(0.5 * programTimeScale));
    }
    bool finished(const std::string& name) { return runs[name]->finished(); }
    // The exit status of a run, or -1 if it goes on for `seconds`.
    int exitStatus(const std::string& name, double seconds = 10)
    {
        return runs[name]->exitStatus(seconds);
    }
    void endWithKey(const std::string& name)
    {
        ASSERT_EQ(server->run("xdotool key a"), 0);
        EXPECT_EQ(exitStatus(name), 0);
    }

    std::unique_ptr<XServer> server;
    std::map<std::string, std::unique_ptr<BackgroundRun>> runs;
};

TEST_F(FullScreenTest, CoversTheScreenWithTheFrameBetweenBlackBars)
{
    start("run");
    const std::string shot = server->screenshot(1280, 1024);
    ASSERT_FALSE(shot.empty());
    // The frame scaled by 2 fills the width; bars of 32 rows above and below.
    // The engine's pixels never reach 255, so pure white is the root showing.
    int rootShowing = 0, barsNotBlack = 0;
    for (int y = 0; y < 1024; y++)
        for (int x = 0; x < 1280; x++) {
            const unsigned p = pixelAt(shot, 1280, x, y);
            rootShowing += p == 0xffffff;
            barsNotBlack += (y < 32 || y >= 992) && p != 0;
        }
    EXPECT_EQ(rootShowing, 0);
    EXPECT_EQ(barsNotBlack, 0);
    endWithKey("run");
}

struct InputCase {
    const char* name;
    const char* xdotool;
};

class InputEndsTheRunTest : public FullScreenTest, public testing::WithParamInterface<InputCase> {};

TEST_P(InputEndsTheRunTest, WithExitCodeZero)
{
    start("run");
    ASSERT_EQ(server->run(std::string("xdotool ") + GetParam().xdotool), 0);
    EXPECT_EQ(exitStatus("run"), 0);
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputEndsTheRunTest,
                         testing::Values(InputCase{"KeyA", "key a"}, InputCase{"KeyEscape", "key Escape"},
                                         InputCase{"LeftClick", "click 1"}, InputCase{"RightClick", "click 3"},
                                         InputCase{"PointerRight", "mousemove_relative 1 0"},
                                         InputCase{"PointerUp", "mousemove_relative -- 0 -1"}),
                         CaseName());

TEST_F(FullScreenTest, ButtonHeldAtTheStartEndsTheRunAtOnce)
{
    ASSERT_EQ(server->run("xdotool mousedown 1"), 0);
    EXPECT_EQ(runNow("/s", server->display()), 0) << errors;
    server->run("xdotool mouseup 1");
}

TEST_F(FullScreenTest, ShiftAloneDoesNotEndTheRun)
{
    start("run");
    ASSERT_EQ(server->run("xdotool keydown Shift_L sleep 0.2 keyup Shift_L"), 0);
    EXPECT_EQ(exitStatus("run", 1.0), -1);
    endWithKey("run");
}

// What Xwayland's compositor does right after the window maps: another client
// moves the X focus while our grab holds. Every key still comes to us.
TEST_F(FullScreenTest, FocusMovedUnderOurGrabDoesNotEndTheRun)
{
    start("run");
    ASSERT_EQ(server->run("xdotool windowfocus \"$(xwininfo -root | awk '/Window id/ {print $4}')\""), 0);
    EXPECT_EQ(exitStatus("run", 1.0), -1) << readFile(home.file("run.err"));
    endWithKey("run");
}

// The window as xdotool finds it, mapped or not.
const char* const ourWindow = "xdotool search --name '^Marbleflow Screensaver$'";

// Unmapped, the run paints nothing and sleeps; mapped again, it goes on.
TEST_F(FullScreenTest, UnmappedWindowSleepsAndGoesOnWhenMappedAgain)
{
    start("run");
    BackgroundRun& run = *runs["run"];
    long before = run.cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long painting = run.cpuTicks() - before;

    ASSERT_EQ(server->run(std::string(ourWindow) + " windowunmap"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    before = run.cpuTicks();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const long asleep = run.cpuTicks() - before;
    // A tick is 10 ms: painting takes several a second, sleeping none.
    EXPECT_LE(asleep, 3) << "ticks used while unmapped, against " << painting << " while painting";
    EXPECT_FALSE(finished("run")) << run.errors();

    ASSERT_EQ(server->run(std::string(ourWindow) + " windowmap"), 0);
    std::string last = server->screenshot(1280, 1024);
    EXPECT_TRUE(waitUntil(5, [&] {
        const std::string now = server->screenshot(1280, 1024);
        const bool moving = !now.empty() && now != last && pixelAt(now, 1280, 0, 0) != 0xffffff;
        last = now;
        return moving;
    })) << "the picture did not go on";
    endWithKey("run");
}

class InputEndsTheSleepTest : public FullScreenTest, public testing::WithParamInterface<InputCase> {};

// Asleep, the run still ends on whatever ends it awake.
TEST_P(InputEndsTheSleepTest, WithExitCodeZero)
{
    start("run");
    ASSERT_EQ(server->run(std::string(ourWindow) + " windowunmap"), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_FALSE(finished("run")) << "unmapping ended the run";
    const std::string command = GetParam().xdotool;
    if (command == "TERM")
        ASSERT_TRUE(runs["run"]->signal(SIGTERM));
    else
        ASSERT_EQ(server->run("xdotool " + command), 0);
    EXPECT_EQ(exitStatus("run", 2), 0);
    EXPECT_EQ(runs["run"]->errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Inputs, InputEndsTheSleepTest,
                         testing::Values(InputCase{"KeyA", "key a"}, InputCase{"LeftClick", "click 1"},
                                         InputCase{"PointerRight", "mousemove_relative 1 0"},
                                         InputCase{"Terminated", "TERM"}),
                         CaseName());

TEST_F(FullScreenTest, SecondRunIsRefusedWhileTheFirstRuns)
{
    start("first");
    EXPECT_EQ(runNow("/s", server->display()), 255);
    EXPECT_EQ(errors, "marbleflow: another run holds the lock \"" + home.file("Marbleflow Screensaver.lock") + "\"\n");
    EXPECT_FALSE(finished("first")) << "the first run was disturbed";
    endWithKey("first");
    start("again");
    endWithKey("again");
}

TEST_F(FullScreenTest, KilledRunLeavesNoLockBehind)
{
    start("first");
    ASSERT_TRUE(runs["first"]->signal(SIGKILL));
    EXPECT_EQ(exitStatus("first"), 128 + 9);
    start("again");
    endWithKey("again");
}

// A stored picture that does not load: an empty canvas, and one line that says why.
TEST_F(FullScreenTest, APictureThatDoesNotLoadIsExplainedOnce)
{
    std::filesystem::create_directories(home.file("Quorvane"));
    std::ofstream(home.file("Quorvane/Marbleflow Screensaver.conf"))
        << "[Marbleflow Screensaver]\nImage Path=" << home.file("holiday.jpeg") << "\nusePreset=0\n";
    std::ofstream(home.file("holiday.jpeg")) << "not a picture";
    start("run");
    endWithKey("run");
    EXPECT_EQ(runs["run"]->errors(), "marbleflow: cannot show the picture \"" + home.file("holiday.jpeg") +
                                         "\": JPEG: not a JPEG file: starts with 0x6e 0x6f\n");
}

TEST_F(FullScreenTest, TerminationEndsTheRunCleanly)
{
    start("run");
    ASSERT_TRUE(runs["run"]->signal(SIGTERM));
    EXPECT_EQ(exitStatus("run"), 0);
    EXPECT_EQ(runs["run"]->errors(), "");
}

TEST_F(FullScreenTest, VanishingDisplayEndsTheRunCleanly)
{
    start("run");
    server->kill();
    EXPECT_EQ(exitStatus("run"), 0);
}

}  // namespace
