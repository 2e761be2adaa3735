// The screensaver as a user meets it, on a private Xvfb with a white root
// window, driven by xdotool.
#include "tests/engine/screensaver_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/xserver.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace {

const char* const startScript =
    "name=$1; shift\n"
    "\"$SCREENSAVER\" \"$@\" 2>\"$name.err\" &\n"
    "echo $! >\"$name.pid\"\n"
    "wait $!\n"
    "echo $? >\"$name.status\"\n";

class FullScreenTest : public ScreensaverTest {
protected:
    void SetUp() override
    {
        if (!haveProgram("xdotool") || !haveProgram("import"))
            GTEST_SKIP() << "no xdotool or ImageMagick";
        server = std::make_unique<XServer>("-wr -screen 0 1280x1024x24");
        if (!server->running())
            GTEST_SKIP() << "no Xvfb";
        std::ofstream(home.file("start.sh")) << startScript;
    }
    void TearDown() override
    {
        for (const std::string& name : started)
            if (!finished(name))
                runCommand("kill -9 " + std::to_string(pid(name)) + " 2>/dev/null");
        server.reset();
    }

    // Starts "/s" in the background under `name`, and waits until its window is up.
    void start(const std::string& name)
    {
        started.push_back(name);
        ASSERT_EQ(runCommand(environment() + "DISPLAY=" + server->display() + " sh start.sh " + name +
                             " /s >/dev/null 2>&1 &"),
                  0);
        ASSERT_TRUE(waitUntil(10 * programTimeScale, [&] {
            return finished(name) ||
                   server->run("xdotool search --onlyvisible --name '^Marbleflow Screensaver$' >/dev/null 2>&1") == 0;
        })) << "no window";
        ASSERT_FALSE(finished(name)) << "ended at once: " << readFile(home.file(name + ".err"));
        // The window is up a moment before the run has recorded where the pointer was.
        std::this_thread::sleep_for(std::chrono::duration<double>(0.5 * programTimeScale));
    }
    bool finished(const std::string& name) const
    {
        return readFile(home.file(name + ".status")).find('\n') != std::string::npos;
    }
    int pid(const std::string& name) const { return std::atoi(readFile(home.file(name + ".pid")).c_str()); }
    // The exit status of a run, or -1 if it goes on for `seconds`.
    int exitStatus(const std::string& name, double seconds = 10 * programTimeScale)
    {
        if (!waitUntil(seconds, [&] { return finished(name); }))
            return -1;
        return std::atoi(readFile(home.file(name + ".status")).c_str());
    }
    void endWithKey(const std::string& name)
    {
        ASSERT_EQ(server->run("xdotool key a"), 0);
        EXPECT_EQ(exitStatus(name), 0);
    }

    std::unique_ptr<XServer> server;
    std::vector<std::string> started;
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

TEST_F(FullScreenTest, SecondRunIsRefusedWhileTheFirstRuns)
{
    start("first");
    EXPECT_EQ(runNow("/s", server->display()), 255);
    EXPECT_EQ(errors, "");
    EXPECT_FALSE(finished("first")) << "the first run was disturbed";
    endWithKey("first");
    start("again");
    endWithKey("again");
}

TEST_F(FullScreenTest, KilledRunLeavesNoLockBehind)
{
    start("first");
    ASSERT_EQ(runCommand("kill -9 " + std::to_string(pid("first"))), 0);
    EXPECT_EQ(exitStatus("first"), 128 + 9);
    start("again");
    endWithKey("again");
}

TEST_F(FullScreenTest, TerminationEndsTheRunCleanly)
{
    start("run");
    ASSERT_EQ(runCommand("kill -TERM " + std::to_string(pid("run"))), 0);
    EXPECT_EQ(exitStatus("run"), 0);
    EXPECT_EQ(readFile(home.file("run.err")), "");
}

TEST_F(FullScreenTest, VanishingDisplayEndsTheRunCleanly)
{
    start("run");
    server->kill();
    EXPECT_EQ(exitStatus("run"), 0);
}

}  // namespace
