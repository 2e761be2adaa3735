// End to end: the XScreenSaver daemon on two X screens, Marbleflow its one
// display mode. The daemon runs display modes only for a user other than root
// (tests/support/daemon-session.sh).
#include "tests/support/xserver.h"

#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

namespace {

// Each test gets its own TempDir work holding the program copy, the session's output and the logs.
// SetUp starts a two-screen session through daemon-session.sh, and TearDown stops it.
class DaemonTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Missing tools skip the test rather than fail it.
        for (const char* tool : {"xscreensaver", "xscreensaver-command", "Xvfb", "import", "setpriv"})
            if (!haveProgram(tool))
                GTEST_SKIP() << "no " << tool << " (tools/setup.sh installs it for the tests)";
        // Where the daemon's user can reach the program.
        std::filesystem::create_directories(work.file("bin"));
        // The daemon's user may not reach the build tree, so the program is copied into work/bin.
        // The folders on its path and the file are then set to mode 755.
        std::filesystem::copy_file(SCREENSAVER, program());
        runCommand("chmod 755 '" + work.path() + "' '" + work.file("bin") + "' '" + program() + "'");
        // The script gets the work folder, the display mode's command, and Xvfb screens of 640x480
        // and 800x600 at 24 bits, with its output going to work/started. On failure, both the
        // script's errors and the daemon log are printed.
        ASSERT_EQ(session("start '" + work.path() + "' '" + program() +
                          " --root' -screen 0 640x480x24 -screen 1 800x600x24 >'" + work.file("started") + "'"),
                  0)
            << readFile(work.file("session.err")) << readFile(work.file("daemon.log"));
        display = readFile(work.file("started"));
        // Only the first line of that output is kept, as the display name that painted uses.
        display = display.substr(0, display.find('\n'));
    }
    void TearDown() override
    {
        session("stop '" + work.path() + "'");
        // Any display mode that outlived the stopped session is killed, so it cannot reach the
        // next test.
        for (const ProcessIdentity& who : running())
            signalProcess(who, SIGKILL);
    }
    std::string program() const { return work.file("bin/marbleflow"); }
    int session(const std::string& arguments) const
    {
        // The script's stderr is kept in work/session.err, which assertions print on failure; each
        // call overwrites it.
        return runCommand("bash '" TEST_SOURCE_DIR "/support/daemon-session.sh' " + arguments + " 2>'" +
                          work.file("session.err") + "'");
    }
    int daemonCommand(const std::string& option) const
    {
        // The daemon is commanded as the session's user, through the script's as-user.
        return session("as-user '" + work.path() + "' xscreensaver-command " + option + " >/dev/null");
    }
    // The display mode's processes that have not ended (a zombie has ended).
    std::vector<ProcessIdentity> running() const
    {
        std::vector<ProcessIdentity> found;
        // /proc cmdline ends each argument with a NUL, so this matches only the exact argument
        // list: the copied program path, then --root, and nothing more.
        const std::string wanted = program() + '\0' + "--root" + '\0';
        for (const ProcessIdentity& who : descendantsNamed("marbleflow"))
            if (readFile("/proc/" + std::to_string(who.pid) + "/cmdline") == wanted)
                found.push_back(who);
        return found;
    }
    std::string parentName(pid_t pid) const
    {
        const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
        // The command name in stat sits in parentheses and may contain spaces or a ')'. Reading
        // starts after the last ')' and its space, giving first the state, then the parent's pid.
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string state;
        int parent = 0;
        fields >> state >> parent;
        // comm ends with a newline, which is cut off before returning.
        std::string comm = readFile("/proc/" + std::to_string(parent) + "/comm");
        return comm.substr(0, comm.find('\n'));
    }
    // Non-black pixels of X screen `screen`.
    int painted(int screen, int width, int height) const
    {
        const std::string file = work.file("shot.rgb");
        // import writes the screen's root window as raw 8-bit RGB, 3 bytes a pixel; -1 marks a
        // failed capture.
        if (runCommand("import -display " + display + "." + std::to_string(screen) + " -window root -depth 8 'rgb:" +
                       file + "' 2>/dev/null") != 0)
            return -1;
        const std::string shot = readFile(file);
        // A size other than width x height x 3 (for example 640 x 480 x 3 = 921600 bytes) means
        // the capture is not the screen asked for, so this also returns -1.
        if (shot.size() != size_t(width) * height * 3)
            return -1;
        int count = 0;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                count += pixelAt(shot, width, x, y) != 0;
        return count;
    }

    TempDir work;
    std::string display;
};

TEST_F(DaemonTest, OneRunPerScreenPaintsItAndAllEndWhenTheUserComesBack)
{
    ASSERT_EQ(daemonCommand("-activate"), 0) << readFile(work.file("session.err"));
    // Pairs of pid and start time, so a display mode started again adds a new entry even with a
    // reused pid.
    std::set<std::pair<pid_t, unsigned long long>> seen;
    const auto see = [&] {
        const std::vector<ProcessIdentity> now = running();
        for (const ProcessIdentity& who : now)
            seen.insert({who.pid, who.startTime});
        return now.size();
    };
    // Exactly two are expected: one display mode per X screen.
    ASSERT_TRUE(waitUntil(10, [&] { return see() == 2; })) << "display modes running: " << running().size() << "\n" << readFile(work.file("daemon.log"));
    for (const ProcessIdentity& who : running())
        EXPECT_EQ(parentName(who.pid), "xscreensaver-gf") << "started by the daemon";  // comm is cut at 15 bytes
    // More than 300 non-black pixels on each screen shows that both runs draw, not just start.
    EXPECT_TRUE(waitUntil(10, [&] { return painted(0, 640, 480) > 300 && painted(1, 800, 600) > 300; }))
        << painted(0, 640, 480) << " " << painted(1, 800, 600);
    // A while longer: a display mode that ends is started again at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < until) {
        see();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Any restart during the two seconds of polling every 50 ms would have added a third pair.
    EXPECT_EQ(seen.size(), 2u) << "a display mode was started twice";

    ASSERT_EQ(daemonCommand("-deactivate"), 0);
    EXPECT_TRUE(waitUntil(3, [&] { return running().empty(); })) << running().size() << " still running";
    // One xscreensaver process remaining among the descendants shows the daemon itself still runs
    // after its display modes end.
    EXPECT_EQ(descendantsNamed("xscreensaver").size(), 1u) << "the daemon ended";
    // -time succeeds only when the daemon answers.
    EXPECT_EQ(daemonCommand("-time"), 0) << "the daemon does not answer";
}

}  // namespace
