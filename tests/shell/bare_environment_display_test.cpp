// The screensaver started as the MATE and Xfce screensaver daemons start it:
// with DISPLAY, HOME, PATH and LANG (and XSCREENSAVER_WINDOW) only, no XDG_*.
// The full-screen run, the display mode and the dialog find the stored
// settings under $HOME/.config; with a settings folder they cannot write, the
// runs go on with the defaults and say nothing, and the dialog says why it
// cannot save; a settings folder that is missing is made, private, on save.
#include "tests/support/case_name.h"
#include "tests/support/screensaver.h"
#include "tests/support/xserver.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>

namespace {

const char* const storedSettings =
    "[Marbleflow Screensaver]\n"
    "Image Path=/pictures/kept.png\n"
    "randPallete=0\n"
    "drawRandShape=1\n"
    "randEffect=0\n"
    "randView=1\n"
    "fastChange=1\n"
    "usePreset=0\n";

// Whether a file has been opened since the object was made.
class OpenWatch {
public:
    explicit OpenWatch(const std::string& path)
        : watch_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (watch_ >= 0)
            inotify_add_watch(watch_, path.c_str(), IN_OPEN);
    }
    ~OpenWatch()
    {
        if (watch_ >= 0)
            close(watch_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;
    bool opened()
    {
        alignas(inotify_event) char events[4096];
        while (watch_ >= 0 && read(watch_, events, sizeof events) > 0)
            opened_ = true;
        return opened_;
    }

private:
    int watch_;
    bool opened_ = false;
};

enum class Folder {
    home,        // no XDG_CONFIG_HOME: $HOME/.config, with the settings in it
    unwritable,  // XDG_CONFIG_HOME names an empty folder we may not write
    missing,     // XDG_CONFIG_HOME names a folder that is not there yet
};

struct BareCase {
    const char* name;
    const char* arguments;  // "/s", "/c", or the display mode's "--root"
    Folder folder;
};

class BareEnvironmentTest : public testing::TestWithParam<BareCase> {
protected:
    void SetUp() override
    {
        const std::string unable = startXServer(server, "-screen 0 800x600x24", {"xdotool", "xmessage", "setpriv"});
        if (!unable.empty())
            GTEST_SKIP() << unable;
        std::filesystem::create_directories(home.file(".config/Quorvane"));
        std::ofstream(stored()) << storedSettings;
        std::filesystem::create_directory(home.file("locked"));
        std::filesystem::permissions(home.file("locked"), std::filesystem::perms(0555));
    }
    void TearDown() override
    {
        run.reset();
        server.reset();
    }
    std::string stored() const { return home.file(".config/Quorvane/Marbleflow Screensaver.conf"); }
    std::string errors() const
    {
        if (run->finished())
            run->groupEnded(2);
        return readFile(home.file("err"));
    }
    // Starts the screensaver with nothing in its environment but what the daemons give.
    void start(const std::string& arguments, const std::string& more)
    {
        std::string keep;  // the sanitizer build's settings, as every test's program has them
        for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
            if (const char* value = std::getenv(name))
                keep += std::string(" ") + name + "='" + value + "'";
        run = std::make_unique<StartedProgram>("cd '" + home.path() + "' && exec " + withFilePermissions() +
                                               "env -i DISPLAY=" + server->display() + " HOME='" + home.path() +
                                               "' PATH=/usr/bin:/bin LANG=C.UTF-8" + keep + more + " '" SCREENSAVER
                                               "' " + arguments + " >/dev/null 2>'" + home.file("err") + "'");
    }
    bool windowNamed(const std::string& title) const
    {
        return server->run("xdotool search --onlyvisible --name '^" + title + "$' >/dev/null 2>&1") == 0;
    }

    TempDir home;
    std::unique_ptr<XServer> server;
    std::unique_ptr<StartedProgram> run;
};

TEST_P(BareEnvironmentTest, FindsTheStoredSettingsOrGoesOnWithoutThem)
{
    const BareCase& c = GetParam();
    const std::string mode = c.arguments;
    OpenWatch watch(stored());
    std::string more;
    // The lock elsewhere than the temporary folder's, which the bare full-screen run takes.
    if (c.folder == Folder::unwritable)
        more = " XDG_CONFIG_HOME='" + home.file("locked") + "' XDG_RUNTIME_DIR='" + home.path() + "'";
    if (c.folder == Folder::missing)
        more = " XDG_CONFIG_HOME='" + home.file("not/yet") + "'";
    if (mode == "--root") {
        const std::string window = server->showOtherWindow("400x300+0+0");
        ASSERT_FALSE(window.empty());
        more += " XSCREENSAVER_WINDOW=" + window;
    }
    start(mode, more);

    if (mode == "/c") {
        ASSERT_TRUE(waitUntil(10, [&] { return windowNamed("Marbleflow Screensaver") || run->finished(); }));
        ASSERT_FALSE(run->finished()) << errors();
        ASSERT_EQ(server->run("xdotool search --onlyvisible --name '^Marbleflow Screensaver$' windowfocus --sync "
                              "key --delay 20 Return"),
                  0);
        if (c.folder == Folder::unwritable) {
            ASSERT_TRUE(waitUntil(10, [&] { return errors().find("could not be saved") != std::string::npos; }))
                << errors();
            EXPECT_NE(errors().find("Permission denied"), std::string::npos) << errors();
            EXPECT_FALSE(run->finished());
            ASSERT_EQ(server->run("xdotool key Escape"), 0);
        }
        EXPECT_EQ(run->exitStatus(10), 0) << errors();
    } else {
        if (mode == "/s") {
            ASSERT_TRUE(waitUntil(10, [&] { return windowNamed("Marbleflow Screensaver") || run->finished(); }));
        }
        // The stored picture is nowhere: the run says so once, as it starts its
        // engine (its signals caught by then), which also shows that the stored
        // settings were read; the defaults name no picture.
        const std::string refused = "marbleflow: cannot show the picture \"/pictures/kept.png\": cannot open the file\n";
        if (c.folder == Folder::home) {
            EXPECT_TRUE(waitUntil(10, [&] { return errors() == refused || run->finished(); })) << errors();
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        ASSERT_FALSE(run->finished()) << errors();
        if (mode == "/s") {
            // The window is up a moment before the run has noted where the pointer is.
            std::this_thread::sleep_for(std::chrono::duration<double>(0.5 * programTimeScale));
            ASSERT_EQ(server->run("xdotool key a"), 0);
        } else {
            ASSERT_TRUE(run->signal(SIGTERM));
        }
        EXPECT_EQ(run->exitStatus(10), 0);
        EXPECT_EQ(errors(), c.folder == Folder::home ? refused : "");
    }

    if (c.folder == Folder::home) {
        EXPECT_TRUE(watch.opened()) << "the stored settings were not read";
        // What the dialog saved is what it read.
        EXPECT_NE(readFile(stored()).find(storedSettings), std::string::npos) << readFile(stored());
        EXPECT_FALSE(std::filesystem::exists(home.file("Quorvane")));
    }
    if (c.folder == Folder::unwritable) {
        EXPECT_TRUE(std::filesystem::is_empty(home.file("locked")));
    }
    if (c.folder == Folder::missing) {
        const std::string saved = home.file("not/yet/Quorvane/Marbleflow Screensaver.conf");
        EXPECT_EQ(std::filesystem::exists(saved), mode == "/c");
        for (const char* folder : {"not", "not/yet", "not/yet/Quorvane"}) {
            if (mode == "/c") {
                EXPECT_EQ(std::filesystem::status(home.file(folder)).permissions(), std::filesystem::perms(0700))
                    << folder;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Starts, BareEnvironmentTest,
    testing::Values(BareCase{"FullScreen", "/s", Folder::home}, BareCase{"DisplayMode", "--root", Folder::home},
                    BareCase{"Dialog", "/c", Folder::home},
                    BareCase{"FullScreenUnwritable", "/s", Folder::unwritable},
                    BareCase{"DisplayModeUnwritable", "--root", Folder::unwritable},
                    BareCase{"DialogUnwritable", "/c", Folder::unwritable},
                    BareCase{"DialogMissingFolder", "/c", Folder::missing}),
    CaseName());

}  // namespace
