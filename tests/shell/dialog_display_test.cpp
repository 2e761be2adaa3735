// The configuration dialog and the password message as a user meets them, on a
// private Xvfb, driven with xdotool; what the dialog showed and stored is read
// from the settings file.
#include "tests/support/case_name.h"
#include "tests/support/screensaver.h"
#include "tests/support/xserver.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

const char* const title = "^Marbleflow Screensaver$";

// The focus order of the dialog, from the path field: "Select Image", the six
// boxes, the frame-rate slider, OK, Cancel.
constexpr int tabsToSelectImage = 1;
constexpr int tabsToFirstBox = 2;
constexpr int tabsToSlider = 8;
constexpr int tabsToCancel = 10;

std::string repeat(const std::string& key, int times)
{
    std::string keys;
    for (int i = 0; i < times; i++)
        keys += " " + key;
    return keys;
}

class DialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!haveProgram("xdotool") || !haveProgram("xprop") || !haveProgram("xmessage"))
            GTEST_SKIP() << "no xdotool or x11-utils";
        server = std::make_unique<XServer>("-screen 0 1280x1024x24");
        if (!server->running())
            GTEST_SKIP() << "no Xvfb";
    }
    void TearDown() override
    {
        run.reset();
        server.reset();
    }

        // The visible windows of the run, one id a line.
    std::string windows() const { return server->output("xdotool search --onlyvisible --pid " + std::to_string(run->pid())); }
    static int lines(const std::string& text) { return int(std::count(text.begin(), text.end(), '\n')); }

    // Starts the program with `arguments` and waits for its window, which it
    // focuses (there is no window manager to do it). Returns the window's id.
    std::string open(const std::string& arguments, const std::string& setUp = "")
    {
        run = std::make_unique<BackgroundRun>(home, "run", server->display(), arguments, setUp);
        std::string id;
        EXPECT_TRUE(waitUntil(10, [&] {
            id = server->output("xdotool search --onlyvisible --name '" + std::string(title) + "'");
            return !id.empty() || run->finished();
        }));
        EXPECT_FALSE(run->finished()) << run->errors();
        id = id.substr(0, id.find('\n'));
        focus(id);
        return id;
    }
    void focus(const std::string& window)
    {
        EXPECT_EQ(server->run("xdotool windowfocus --sync " + window), 0);
    }
    void keys(const std::string& keys) { ASSERT_EQ(server->run("xdotool key --delay 20" + keys), 0); }
    void type(const std::string& text) { ASSERT_EQ(server->run("xdotool type --delay 10 '" + text + "'"), 0); }
    void expectExitZero()
    {
        EXPECT_EQ(run->exitStatus(), 0);
        EXPECT_EQ(run->errors(), "");
    }

    // The window the run shows besides `dialog`, once it is there.
    std::string secondWindow(const std::string& dialog)
    {
        std::string other;
        EXPECT_TRUE(waitUntil(10, [&] {
            const std::string all = windows();
            if (lines(all) < 2)
                return false;
            other = all.substr(0, all.find('\n')) == dialog ? all.substr(all.find('\n') + 1) : all;
            other = other.substr(0, other.find('\n'));
            return true;
        }));
        return other;
    }

    std::string settingsFile() const { return home.file("Quorvane/Marbleflow Screensaver.conf"); }
    std::string stored() const { return readFile(settingsFile()); }
    void writeSettings(const std::string& text) const
    {
        std::filesystem::create_directories(home.file("Quorvane"));
        std::ofstream(settingsFile()) << text;
    }

    // The live previews the dialog runs (its children showing the display mode
    // in its window) that have not ended: their command lines, one word each.
    std::vector<std::vector<std::string>> previews() const
    {
        std::vector<std::vector<std::string>> found;
        for (const ProcessIdentity& who : descendantsNamed("marbleflow")) {
            const std::string proc = "/proc/" + std::to_string(who.pid);
            const std::string stat = readFile(proc + "/stat");
            if (stat.empty() || stat.substr(stat.rfind(')') + 2, 1) == "Z")
                continue;
            std::vector<std::string> words;
            const std::string line = readFile(proc + "/cmdline");
            for (size_t from = 0, end; (end = line.find('\0', from)) != std::string::npos; from = end + 1)
                words.push_back(line.substr(from, end - from));
            if (std::find(words.begin(), words.end(), "--window-id") != words.end())
                found.push_back(words);
        }
        return found;
    }
    // Waits for exactly one preview whose command line holds `word` ("" for any).
    std::vector<std::string> previewWith(const std::string& word, double seconds = 10) const
    {
        std::vector<std::string> preview;
        waitUntil(seconds, [&] {
            const auto all = previews();
            if (all.size() != 1 || (!word.empty() && std::find(all[0].begin(), all[0].end(), word) == all[0].end()))
                return false;
            preview = all[0];
            return true;
        });
        return preview;
    }
    // Pixels of the preview's window that the engine painted, from a screenshot.
    int previewPainted(const std::vector<std::string>& preview, int& width, int& height) const
    {
        const auto id = std::find(preview.begin(), preview.end(), "--window-id");
        if (id == preview.end() || id + 1 == preview.end())
            return -1;
        const std::string info = server->output("xwininfo -id " + *(id + 1));
        int x = 0, y = 0;
        const auto field = [&](const char* name) {
            const size_t at = info.find(name);
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(name));
        };
        x = field("Absolute upper-left X:");
        y = field("Absolute upper-left Y:");
        width = field("Width:");
        height = field("Height:");
        const std::string shot = server->screenshot(1280, 1024);
        if (shot.empty() || x < 0 || y < 0 || width <= 0 || height <= 0)
            return -1;
        int count = 0;
        for (int row = y; row < y + height && row < 1024; row++)
            for (int column = x; column < x + width && column < 1280; column++) {
                const unsigned pixel = pixelAt(shot, 1280, column, row);
                count += pixel != 0 && pixel != 0xffffff;
            }
        return count;
    }

    TempDir home;
    std::unique_ptr<XServer> server;
    std::unique_ptr<BackgroundRun> run;
};

const char* const oddSettings =
    "# chosen by hand\n"
    "[Marbleflow Screensaver]\n"
    "Image Path=/pictures/old.png\n"
    "randPallete=1\n"
    "drawRandShape=0\n"
    "randEffect=1\n"
    "randView=0\n"
    "fastChange=1\n"
    "usePreset=0\n"
    "\n"
    "[Another Group]\n"
    "kept=yes\n";

// The seven values as the dialog stores them, and the delay of 60 passes a second.
std::string storedValues(const std::string& path, const std::string& options, bool withDelay = true)
{
    const char* names[] = {"randPallete", "drawRandShape", "randEffect", "randView", "fastChange", "usePreset"};
    std::string text = "[Marbleflow Screensaver]\nImage Path=" + path + "\n";
    for (int i = 0; i < 6; i++)
        text += std::string(names[i]) + "=" + options[size_t(i)] + "\n";
    return withDelay ? text + "delay=16667\n" : text;
}

TEST_F(DialogTest, FreshAccountShowsNoneAndTheDefaultBoxes)
{
    open("/c");
    keys(" Return");
    expectExitZero();
    EXPECT_EQ(stored(), storedValues("None", "111100"));
}

TEST_F(DialogTest, WindowCarriesTheProgramIcon)
{
    const std::string window = open("/c");
    const std::string icons = server->output("xprop -len 1000000 -id " + window + " _NET_WM_ICON");
    for (const char* size : {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)", "Icon (256 x 256)"})
        EXPECT_NE(icons.find(size), std::string::npos) << size;
    keys(" Escape");
    EXPECT_EQ(run->exitStatus(), 0);
}

TEST_F(DialogTest, TypedPathIsStored)
{
    open("/c");
    keys(" ctrl+a");
    type("/home/me/Pictures/my swirl (2).PNG");
    keys(" Return");
    expectExitZero();
    EXPECT_EQ(stored(), storedValues("/home/me/Pictures/my swirl (2).PNG", "111100"));
}

TEST_F(DialogTest, EveryBoxToggledOnceStoresTheOtherValue)
{
    open("/c");
    keys(repeat("Tab", tabsToFirstBox) + repeat("space Tab", 6) + repeat("shift+Tab", tabsToFirstBox + 6) +
         " Return");
    expectExitZero();
    EXPECT_EQ(stored(), storedValues("None", "000011"));
}

TEST_F(DialogTest, EnterOnABoxIsOk)
{
    open("/c");
    keys(repeat("Tab", tabsToFirstBox + 5) + " space Return");
    expectExitZero();
    EXPECT_EQ(stored(), storedValues("None", "111101"));
}

// A box by the setting it shows, and its place among the six.
struct BoxCase {
    const char* name;
    int index;
};

class BoxToggledTwiceTest : public DialogTest, public testing::WithParamInterface<BoxCase> {};

TEST_P(BoxToggledTwiceTest, StoresTheValueItHad)
{
    writeSettings(oddSettings);
    open("/c");
    const int tabs = tabsToFirstBox + GetParam().index;
    keys(repeat("Tab", tabs) + " space space" + repeat("shift+Tab", tabs) + " Return");
    expectExitZero();
    const std::string text = stored();
    // A key new to a group goes after the group's last line, which is blank here.
    EXPECT_NE(text.find(storedValues("/pictures/old.png", "101010", false)), std::string::npos) << text;
    EXPECT_NE(text.find("\ndelay=16667\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# chosen by hand"), std::string::npos);
    EXPECT_NE(text.find("kept=yes"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Boxes, BoxToggledTwiceTest,
                         testing::Values(BoxCase{"randPallete", 0}, BoxCase{"drawRandShape", 1},
                                         BoxCase{"randEffect", 2}, BoxCase{"randView", 3},
                                         BoxCase{"fastChange", 4}, BoxCase{"usePreset", 5}),
                         CaseName());

struct LeaveCase {
    const char* name;
    std::string keys;  // after the changes, with the path field focused
    bool destroy;      // the window destroyed from outside instead
};

class LeavingWithoutOkTest : public DialogTest, public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingWithoutOkTest, LeavesTheFileByteForByte)
{
    writeSettings(oddSettings);
    const std::string dialog = open("/c");
    keys(" ctrl+a");
    type("/changed.png");
    keys(repeat("Tab", tabsToFirstBox) + " space" + repeat("shift+Tab", tabsToFirstBox));
    if (GetParam().destroy)
        ASSERT_EQ(server->run("xdotool windowclose " + dialog), 0);
    else
        keys(GetParam().keys);
    EXPECT_EQ(run->exitStatus(), 0) << run->errors();
    EXPECT_EQ(stored(), oddSettings);
    EXPECT_TRUE(previews().empty()) << "the preview outlived the dialog";
}

INSTANTIATE_TEST_SUITE_P(Ways, LeavingWithoutOkTest,
                         testing::Values(LeaveCase{"Escape", " Escape", false},
                                         LeaveCase{"Cancel", repeat("Tab", tabsToCancel) + " Return", false},
                                         LeaveCase{"Destroyed", "", true}),
                         CaseName());

// The live preview: the display mode in the dialog, with the values as they
// stand, not as stored; a change starts it again with the new values.
TEST_F(DialogTest, LivePreviewPaintsAndFollowsTheValues)
{
    writeSettings(oddSettings);
    open("/c");
    std::vector<std::string> preview = previewWith("/pictures/old.png");
    ASSERT_FALSE(preview.empty());
    EXPECT_NE(std::find(preview.begin(), preview.end(), "--no-shapes"), preview.end());
    // "Draw Random Shapes" checked: a new preview with shapes, the old one gone;
    // the stored picture does not load, so the shapes are what it paints.
    keys(repeat("Tab", tabsToFirstBox + 1) + " space");
    preview = previewWith("--shapes");
    ASSERT_FALSE(preview.empty()) << "the preview did not restart with the new value";
    int width = 0, height = 0;
    EXPECT_TRUE(waitUntil(10, [&] { return previewPainted(preview, width, height) > 300; }));
    EXPECT_GE(width, 320);
    EXPECT_GE(height, 240);
    // The path typed, not yet stored.
    keys(repeat("shift+Tab", tabsToFirstBox + 1) + " ctrl+a");
    type("/nowhere/missing.png");
    EXPECT_FALSE(previewWith("/nowhere/missing.png").empty());
    // A picture that does not load: the preview runs without it.
    EXPECT_TRUE(waitUntil(10, [&] { return previewPainted(previewWith(""), width, height) > 300; }));

    keys(" Escape");
    EXPECT_EQ(run->exitStatus(), 0) << run->errors();
    EXPECT_TRUE(previews().empty()) << "the preview outlived the dialog";
    EXPECT_EQ(stored(), oddSettings);
}

TEST_F(DialogTest, FrameRateSliderIsStoredAsTheDelay)
{
    open("/c");
    // Three pages of ten down from 60 passes a second.
    keys(repeat("Tab", tabsToSlider) + repeat("Page_Up", 3));
    EXPECT_FALSE(previewWith("33333").empty()) << "the preview did not take the new rate";
    keys(" Return");
    expectExitZero();
    EXPECT_NE(stored().find("\ndelay=33333\n"), std::string::npos) << stored();
}

// A preview that crashes: one line in the dialog, which stays usable and saves.
TEST_F(DialogTest, CrashedPreviewIsSaidAndTheDialogStillSaves)
{
    open("/c");
    const std::vector<std::string> preview = previewWith("");
    ASSERT_FALSE(preview.empty());
    const std::vector<ProcessIdentity> children = descendantsNamed("marbleflow");
    for (const ProcessIdentity& who : children) {
        if (readFile("/proc/" + std::to_string(who.pid) + "/cmdline").find("--window-id") != std::string::npos) {
            ASSERT_TRUE(signalProcess(who, SIGSEGV));
        }
    }
    ASSERT_TRUE(waitUntil(10, [&] { return run->errors().find("The preview stopped") != std::string::npos; }))
        << run->errors();
    // Only the dialog's own lines count: a sanitizer's report of the crash may come before them.
    std::istringstream said(run->errors());
    int dialogLines = 0;
    for (std::string line; std::getline(said, line);) {
        dialogLines += line.rfind("marbleflow: ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(dialogLines, 1) << run->errors();
    EXPECT_FALSE(run->finished());
    keys(" ctrl+a");
    type("/after/the/crash.png");
    keys(" Return");
    EXPECT_EQ(run->exitStatus(), 0);
    EXPECT_NE(stored().find("Image Path=/after/the/crash.png\n"), std::string::npos) << stored();
    EXPECT_TRUE(previews().empty());
}

TEST_F(DialogTest, CancellingTheFileChooserLeavesThePath)
{
    writeSettings(oddSettings);
    const std::string dialog = open("/c");
    keys(repeat("Tab", tabsToSelectImage) + " space");
    const std::string chooser = secondWindow(dialog);
    ASSERT_FALSE(chooser.empty());
    focus(chooser);
    keys(" Escape");
    ASSERT_TRUE(waitUntil(10, [&] { return lines(windows()) == 1; }));
    focus(dialog);
    // Back from "Select Image" to the path field, where Enter is OK.
    keys(repeat("shift+Tab", tabsToSelectImage) + " Return");
    expectExitZero();
    EXPECT_NE(stored().find("Image Path=/pictures/old.png\n"), std::string::npos) << stored();
}

// The dialog's height: it grows by the note under the path while that shows.
class PictureNoteTest : public DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        if (IsSkipped())
            return;
        std::ofstream(broken) << "not a picture at all";
        ASSERT_EQ(runCommand("convert -size 4x3 xc:gray '" + good + "'"), 0);
    }
    int height(const std::string& window) const
    {
        const std::string shell = server->output("xdotool getwindowgeometry --shell " + window);
        const size_t at = shell.find("HEIGHT=");
        return at == std::string::npos ? -1 : std::atoi(shell.c_str() + at + 7);
    }
    // The dialog's height once it has stopped changing: a slow start (the
    // sanitizer build's) may still be laying the dialog out when it is found.
    int settledHeight(const std::string& window) const
    {
        int last = -1, same = 0;
        waitUntil(10, [&] {
            const int now = height(window);
            same = now == last ? same + 1 : 0;
            last = now;
            if (same < 3)
                std::this_thread::sleep_for(std::chrono::duration<double>(0.2 * programTimeScale));
            return same >= 3;
        });
        return last;
    }
    // Waits until the note shows (or not), judged by the dialog's height
    // against its height without the note.
    bool noteShows(const std::string& window, int bare, bool shows) const
    {
        return waitUntil(10, [&] { return (height(window) > bare) == shows; });
    }
    void typePath(const std::string& path)
    {
        keys(" ctrl+a");
        type(path);
    }
    const std::string broken = home.file("broken photo.JPEG");
    const std::string good = home.file("good.png");
};

// What is typed is judged as it is typed; OK stores a picture that does not
// load all the same (it may be on a disk that is not there now).
TEST_F(PictureNoteTest, ATypedPictureThatDoesNotLoadIsNamed)
{
    const std::string dialog = open("/c");
    const int bare = settledHeight(dialog);
    ASSERT_GT(bare, 0);
    typePath(broken);
    EXPECT_TRUE(noteShows(dialog, bare, true));
    typePath(good);
    EXPECT_TRUE(noteShows(dialog, bare, false));
    typePath(broken);
    EXPECT_TRUE(noteShows(dialog, bare, true));
    keys(" Return");
    expectExitZero();
    EXPECT_EQ(stored(), storedValues(broken, "111100"));
}

TEST_F(PictureNoteTest, AChosenPictureThatDoesNotLoadIsNamed)
{
    const std::string dialog = open("/c");
    const int bare = settledHeight(dialog);
    keys(repeat("Tab", tabsToSelectImage) + " space");
    const std::string chooser = secondWindow(dialog);
    ASSERT_FALSE(chooser.empty());
    focus(chooser);
    keys(" ctrl+l");
    type(broken);
    // The location field completes what is typed in the background; a Return
    // that comes before it has settled is lost.
    std::this_thread::sleep_for(std::chrono::duration<double>(1.0 * programTimeScale));
    keys(" Return");
    ASSERT_TRUE(waitUntil(10, [&] { return lines(windows()) == 1; }));
    EXPECT_TRUE(noteShows(dialog, bare, true));
    focus(dialog);
    keys(repeat("shift+Tab", tabsToSelectImage) + " Return");
    EXPECT_EQ(run->exitStatus(), 0);
    // GTK's own complaint, now and then, when the Return typed into the
    // chooser's location field closes it while the field's completion still
    // waits for events: it comes from the chooser alone, not from our code.
    std::string said = run->errors();
    const std::regex gtkChooser("\n?\\(marbleflow:[0-9]+\\): Gtk-CRITICAL [^\n]*gtk_widget_event: assertion "
                                "'WIDGET_REALIZED_FOR_EVENT \\(widget, event\\)' failed\n");
    EXPECT_EQ(std::regex_replace(said, gtkChooser, ""), "");
    EXPECT_NE(stored().find("Image Path=" + broken + "\n"), std::string::npos) << stored();
}

// The stored picture is not judged before the user touches it.
TEST_F(PictureNoteTest, TheStoredPictureIsNotJudgedAtTheStart)
{
    writeSettings(storedValues(broken, "111100"));
    const std::string dialog = open("/c");
    const int bare = settledHeight(dialog);
    typePath(good);
    typePath(broken);
    EXPECT_TRUE(noteShows(dialog, bare, true)) << run->errors();
    keys(" Escape");
    EXPECT_EQ(run->exitStatus(), 0) << run->errors();
}

TEST_F(DialogTest, FailedSaveKeepsTheDialogOpenAndTheFile)
{
    writeSettings(oddSettings);
    // A full disk: every write to a file fails.
    open("/c", "trap '' XFSZ; ulimit -f 0");
    keys(" ctrl+a");
    type("/new.png");
    keys(" Return");
    ASSERT_TRUE(waitUntil(10, [&] { return run->errors().find("could not be saved") != std::string::npos; }))
        << run->errors();
    EXPECT_FALSE(run->finished());
    EXPECT_EQ(lines(windows()), 1);
    keys(" Escape");
    EXPECT_EQ(run->exitStatus(), 0);
    EXPECT_EQ(stored(), oddSettings);
}

struct ParentCase {
    const char* name;
    const char* mode;
    bool realParent;  // else a number that is no window
};

class ParentWindowTest : public DialogTest, public testing::WithParamInterface<ParentCase> {};

TEST_P(ParentWindowTest, NamedParentHoldsTheWindowAboveIt)
{
    std::string parent = "123456789";
    if (GetParam().realParent) {
        parent = server->showOtherWindow("300x200+0+0");
        ASSERT_FALSE(parent.empty());
    }
    const std::string window = open(std::string(GetParam().mode) + ":" + parent);
    const std::string transient = server->output("xprop -id " + window + " WM_TRANSIENT_FOR");
    if (GetParam().realParent) {
        char hex[32];
        std::snprintf(hex, sizeof hex, "0x%lx", std::stoul(parent));
        EXPECT_NE(transient.find(hex), std::string::npos) << transient;
    } else {
        EXPECT_EQ(transient.find("window id"), std::string::npos) << transient;
    }
    keys(" Escape");
    EXPECT_EQ(run->exitStatus(), 0) << run->errors();
}

INSTANTIATE_TEST_SUITE_P(Modes, ParentWindowTest,
                         testing::Values(ParentCase{"ConfigureOverAWindow", "/c", true},
                                         ParentCase{"ConfigureOverNoWindow", "/c", false},
                                         ParentCase{"PasswordOverAWindow", "/a", true},
                                         ParentCase{"PasswordOverNoWindow", "/a", false}),
                         CaseName());

struct KeyCase {
    const char* name;
    const char* keys;
};

class PasswordMessageTest : public DialogTest, public testing::WithParamInterface<KeyCase> {};

TEST_P(PasswordMessageTest, ClosesWithExitZero)
{
    const std::string window = open("/a");
    EXPECT_EQ(server->output("xdotool getwindowname " + window), "Marbleflow Screensaver\n");
    keys(GetParam().keys);
    expectExitZero();
    EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

INSTANTIATE_TEST_SUITE_P(Keys, PasswordMessageTest,
                         testing::Values(KeyCase{"Return", " Return"}, KeyCase{"Escape", " Escape"},
                                         KeyCase{"Space", " space"}),
                         CaseName());

}  // namespace
