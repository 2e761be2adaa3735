// End to end under the other hosts: MATE's screensaver (on Xvfb in a private
// D-Bus session) finding Marbleflow through its installed entry and running
// it with its cut-down environment, and xsecurelock's saver run as xsecurelock
// runs it. Both read the settings "marbleflow /c" stored, under $HOME/.config.
#include "tests/support/xserver.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int screenWidth = 640;
constexpr int screenHeight = 480;

// Marbleflow installed into a temporary prefix, as cmake --install lays it.
class InstalledTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "convert"})
            if (!haveProgram(tool))
                GTEST_SKIP() << "no " << tool;
        ASSERT_EQ(runCommand("cmake --install '" BUILD_DIR "' --prefix '" + prefix.path() + "' >'" +
                             prefix.file("install.log") + "' 2>&1"),
                  0)
            << readFile(prefix.file("install.log"));
    }
    // A stored picture, as the dialog keeps it in $HOME/.config: `picture` and
    // nothing that paints over it (no shapes, effects, views or palette changes).
    void storePicture(const std::string& home, const std::string& picture) const
    {
        fs::create_directories(home + "/.config/Quorvane");
        std::ofstream(home + "/.config/Quorvane/Marbleflow Screensaver.conf")
            << "[Marbleflow Screensaver]\nImage Path=" << picture
            << "\nrandPallete=0\ndrawRandShape=0\nrandEffect=0\nrandView=0\nfastChange=0\nusePreset=0\n";
    }
    // A 640 x 480 picture split into a white and a black half: side by side
    // ('V'), or one above the other ('H').
    std::string halves(char split) const
    {
        const std::string file = work.file(std::string("halves-") + split + ".png");
        const std::string half = split == 'V' ? "320x480" : "640x240";
        runCommand("convert -size " + half + " xc:white -size " + half + " xc:black " + (split == 'V' ? "+" : "-") +
                   "append '" + file + "'");
        return file;
    }

    TempDir prefix;
    TempDir work;
};

// How a screenshot of the whole 640 x 480 frame is split: 'V' when its left
// and right halves are each one colour throughout, and differ; 'H' the same
// for its top and bottom halves; '?' otherwise. The palette cycles, so the
// colours change; a picture's grey levels keep their places.
char split(const std::string& shot)
{
    if (shot.size() != size_t(screenWidth) * screenHeight * 3)
        return '?';
    // Away from the edges, and from the small child window in the top left
    // corner of the xev window that stands for xsecurelock's.
    const auto uniform = [&](int x0, int y0, int w, int h) {
        const unsigned first = pixelAt(shot, screenWidth, x0 + w / 2, y0 + h / 2);
        for (int y = y0 + 10; y < y0 + h - 10; y += 13)
            for (int x = x0 + 10; x < x0 + w - 10; x += 11)
                if ((x >= 100 || y >= 100) && pixelAt(shot, screenWidth, x, y) != first)
                    return false;
        return true;
    };
    const auto at = [&](int x, int y) { return pixelAt(shot, screenWidth, x, y); };
    if (uniform(0, 0, 320, 480) && uniform(320, 0, 320, 480) && at(100, 100) != at(500, 100))
        return 'V';
    if (uniform(0, 0, 640, 240) && uniform(0, 240, 640, 240) && at(100, 100) != at(100, 400))
        return 'H';
    return '?';
}

class MateTest : public InstalledTest {
protected:
    void SetUp() override
    {
        InstalledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* tool : {"mate-screensaver", "mate-screensaver-command", "dbus-run-session", "gsettings"})
            if (!haveProgram(tool))
                GTEST_SKIP() << "no " << tool << " (tools/setup.sh installs it for the tests)";
        // MATE runs only programs from its own saver folder and the XScreenSaver
        // display-mode folders; the installed entry names the display mode in the
        // prefix, so a link of our own in MATE's folder stands in for it.
        if (access(mateSaverFolder, W_OK) != 0)
            GTEST_SKIP() << "cannot write " << mateSaverFolder << " (run as root)";
        link = std::string(mateSaverFolder) + "/marbleflow-test-" + std::to_string(getpid());
        fs::create_symlink(prefix.file("bin/marbleflow"), link);
        const std::string entry = prefix.file("share/applications/screensavers/marbleflow.desktop");
        const std::string installedMode = prefix.file("libexec/xscreensaver/marbleflow");
        std::string text = readFile(entry);
        for (size_t at; (at = text.find(installedMode)) != std::string::npos;)
            text.replace(at, installedMode.size(), link);
        std::ofstream(entry) << text;
    }
    void TearDown() override
    {
        if (!work.path().empty())
            session("stop");
        if (!link.empty())
            fs::remove(link);
    }
    int session(const std::string& arguments) const
    {
        return runCommand("XDG_DATA_DIRS='" + prefix.file("share") + ":/usr/local/share:/usr/share' bash '" TEST_SOURCE_DIR
                          "/support/mate-session.sh' " + arguments + " 2>>'" + work.file("session.err") + "'");
    }
    // Starts the screensaver with Marbleflow as its one theme.
    void start()
    {
        ASSERT_EQ(session("start '" + work.path() + "' screensavers-marbleflow -screen 0 640x480x24 >'" +
                          work.file("started") + "'"),
                  0)
            << readFile(work.file("session.err")) << readFile(work.file("mate.log"));
        display = readFile(work.file("started"));
        display = display.substr(0, display.find('\n'));
    }
    std::string home() const { return work.file("home"); }
    // Our display modes that MATE started and that have not ended.
    std::vector<ProcessIdentity> running() const
    {
        std::vector<ProcessIdentity> found;
        for (const ProcessIdentity& who : descendantsNamed(fs::path(link).filename().string().substr(0, 15)))
            if (readFile("/proc/" + std::to_string(who.pid) + "/cmdline") == link + '\0' + "--root" + '\0')
                found.push_back(who);
        return found;
    }
    std::string screenshot() const
    {
        const std::string file = work.file("shot.rgb");
        if (runCommand("import -display " + display + " -window root -depth 8 'rgb:" + file + "' 2>/dev/null") != 0)
            return "";
        return readFile(file);
    }
    std::string log() const { return readFile(work.file("session.err")) + readFile(work.file("mate.log")); }

    static constexpr const char* mateSaverFolder = "/usr/lib/mate-screensaver/mate-screensaver";
    std::string link;
    std::string display;
};

TEST_F(MateTest, PaintsItsWindowSurvivesAPauseAndEndsWithIt)
{
    fs::create_directories(home());
    storePicture(home(), halves('V'));
    start();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(session("command '" + work.path() + "' -a >/dev/null"), 0) << log();
    ASSERT_TRUE(waitUntil(10, [&] { return running().size() == 1; })) << log();
    const ProcessIdentity mode = running().front();

    // Started with MATE's cut-down environment, it found the stored picture.
    EXPECT_TRUE(waitUntil(10, [&] { return split(screenshot()) == 'V'; })) << log();
    const std::string environment = readFile("/proc/" + std::to_string(mode.pid) + "/environ");
    EXPECT_EQ(environment.find("XDG_CONFIG_HOME="), std::string::npos);
    EXPECT_NE(environment.find("XSCREENSAVER_WINDOW="), std::string::npos);

    // Paused as MATE pauses it under its unlock dialog, then continued: it goes on.
    ASSERT_TRUE(signalProcess(mode, SIGSTOP));
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(signalProcess(mode, SIGCONT));
    const std::string before = screenshot();
    EXPECT_TRUE(waitUntil(5, [&] { return screenshot() != before; })) << "the picture stands still";
    EXPECT_EQ(running().size(), 1u);

    ASSERT_EQ(session("command '" + work.path() + "' -d >/dev/null"), 0) << log();
    EXPECT_TRUE(waitUntil(3, [&] { return running().empty(); })) << "still running after -d";
    EXPECT_EQ(runCommand("cd '" + home() + "' && ! ls -A | grep -qi lock"), 0) << "a lock file was left";
}

// xsecurelock runs XSECURELOCK_SAVER from its helper folder once per screen,
// in a window of its own named by XSCREENSAVER_WINDOW.
class SecureLockSaverTest : public InstalledTest {
protected:
    void SetUp() override
    {
        InstalledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* tool : {"xev", "xdotool", "import"})
            if (!haveProgram(tool))
                GTEST_SKIP() << "no " << tool;
        server = std::make_unique<XServer>("-screen 0 640x480x24");
        if (!server->running())
            GTEST_SKIP() << "no Xvfb";
        window = std::make_unique<StartedProgram>("DISPLAY=" + server->display() +
                                                  " exec xev -geometry 640x480+0+0 -name saverwindow >/dev/null 2>&1");
        ASSERT_TRUE(waitUntil(10, [&] {
            windowId = server->output("xdotool search --onlyvisible --name '^saverwindow$'");
            return !windowId.empty();
        }));
        windowId = windowId.substr(0, windowId.find('\n'));
        fs::create_directories(work.file("home"));
    }
    // The saver as xsecurelock starts it: its environment cut down to these.
    std::unique_ptr<StartedProgram> startSaver() const
    {
        return std::make_unique<StartedProgram>(
            "cd '" + work.file("home") + "' && exec env -i HOME='" + work.file("home") + "' PATH=/usr/bin:/bin DISPLAY=" +
            server->display() + " XSCREENSAVER_WINDOW=" + windowId + " '" +
            prefix.file("libexec/xsecurelock/saver_marbleflow") + "' 2>'" + work.file("saver.err") + "'");
    }
    std::string shot() const { return server->screenshot(screenWidth, screenHeight); }

    std::unique_ptr<XServer> server;
    std::unique_ptr<StartedProgram> window;
    std::string windowId;
};

TEST_F(SecureLockSaverTest, PaintsStartsAfreshOnUsr1AndEndsOnTermWithZero)
{
    storePicture(work.file("home"), halves('V'));
    const auto saver = startSaver();
    ASSERT_TRUE(waitUntil(10, [&] { return split(shot()) == 'V'; })) << readFile(work.file("saver.err"));

    // "Reset": the settings read again, the picture laid afresh.
    storePicture(work.file("home"), halves('H'));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(split(shot()), 'V') << "the settings were read again without a reset";
    ASSERT_TRUE(saver->signal(SIGUSR1));
    EXPECT_TRUE(waitUntil(10, [&] { return split(shot()) == 'H'; }));
    EXPECT_FALSE(saver->finished());

    ASSERT_TRUE(saver->signal(SIGTERM));
    EXPECT_EQ(saver->exitStatus(3), 0);
    EXPECT_EQ(readFile(work.file("saver.err")), "");
}

}  // namespace
