// Stopped and continued, as screensaver daemons do while their unlock dialog is
// up: both runs make no pass while stopped, do not catch up on the ticks they
// missed once continued, and still end as before. Passes are counted from
// outside, through the count the runs share in $MARBLEFLOW_PASS_COUNTER.
#include "tests/support/case_name.h"
#include "tests/support/screensaver.h"
#include "tests/support/xserver.h"

#include <csignal>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// The count a run shares through `path`, or -1 while there is none.
long long passesMade(const std::string& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return -1;
    struct stat status {};
    long long count = -1;
    if (fstat(file, &status) == 0 && status.st_size >= off_t(sizeof(uint64_t))) {
        void* mapped = mmap(nullptr, sizeof(uint64_t), PROT_READ, MAP_SHARED, file, 0);
        if (mapped != MAP_FAILED) {
            count = (long long)static_cast<const std::atomic<uint64_t>*>(mapped)->load();
            munmap(mapped, sizeof(uint64_t));
        }
    }
    close(file);
    return count;
}

// The state letter of /proc/PID/stat ('T' while stopped), or 0.
char processState(pid_t pid)
{
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

struct StopCase {
    const char* name;
    bool fullScreen;    // else the display mode in another client's window
    const char* ender;  // "TERM", or an xdotool command ({W}: the display mode's window)
};

class StoppedTest : public testing::TestWithParam<StopCase> {
protected:
    void SetUp() override
    {
        const std::string unable = startXServer(server, "-screen 0 800x600x24", {"xdotool", "xmessage"});
        if (!unable.empty())
            GTEST_SKIP() << unable;
    }
    void TearDown() override
    {
        run.reset();
        server.reset();
    }

    TempDir home;
    std::unique_ptr<XServer> server;
    std::unique_ptr<BackgroundRun> run;
};

TEST_P(StoppedTest, MakesNoPassWhileStoppedCatchesNothingUpAndEndsAsBefore)
{
    const StopCase& c = GetParam();
    const std::string counter = home.file("passes");
    std::string window;
    if (!c.fullScreen) {
        window = server->showOtherWindow("400x300+0+0");
        ASSERT_FALSE(window.empty());
    }
    run = std::make_unique<BackgroundRun>(home, "run", server->display(),
                                          c.fullScreen ? "/s" : "--window-id " + window,
                                          "export MARBLEFLOW_PASS_COUNTER='" + counter + "'");
    ASSERT_TRUE(waitUntil(10, [&] { return passesMade(counter) > 30 || run->finished(); }));
    ASSERT_FALSE(run->finished()) << run->errors();

    ASSERT_TRUE(run->signal(SIGSTOP));
    ASSERT_TRUE(waitUntil(5, [&] { return processState(run->pid()) == 'T'; }));
    const long long stopped = passesMade(counter);
    std::this_thread::sleep_for(std::chrono::seconds(5));
    EXPECT_EQ(passesMade(counter), stopped) << "passes while stopped";

    ASSERT_TRUE(run->signal(SIGCONT));
    const long long continued = passesMade(counter);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const long long firstSecond = passesMade(counter) - continued;
    // 60 a second at the default rate; the 300 ticks missed while stopped are not made up.
    EXPECT_LE(firstSecond, 70);
    EXPECT_TRUE(waitUntil(5, [&] { return passesMade(counter) > continued + firstSecond; })) << "no pass since";

    std::string ender = c.ender;
    if (ender == "TERM") {
        ASSERT_TRUE(run->signal(SIGTERM));
    } else {
        for (size_t at; (at = ender.find("{W}")) != std::string::npos;)
            ender.replace(at, 3, window);
        ASSERT_EQ(server->run(ender), 0);
    }
    EXPECT_EQ(run->exitStatus(10), 0);
    EXPECT_EQ(run->errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Runs, StoppedTest,
                         testing::Values(StopCase{"FullScreenKey", true, "xdotool key a"},
                                         StopCase{"FullScreenPointer", true, "xdotool mousemove_relative 1 0"},
                                         StopCase{"FullScreenTerm", true, "TERM"},
                                         StopCase{"DisplayModeTerm", false, "TERM"},
                                         StopCase{"DisplayModeWindowGone", false, "xdotool windowkill {W}"}),
                         CaseName());

}  // namespace
