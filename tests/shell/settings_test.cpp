#include "shell/settings.h"
#include "state/options.h"
#include "tests/support/case_name.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/process.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace {

class SettingsTest : public testing::Test {
protected:
    void SetUp() override
    {
        setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
        usePreset = 0;
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        usePreset = 0;
    }
    void writeSettingsFile(const std::string& text)
    {
        std::filesystem::create_directories(home.file("Quorvane"));
        std::ofstream(settingsFilePath()) << text;
    }
    static void expectDefaults()
    {
        EXPECT_EQ(imagePath, "None");
        EXPECT_EQ(randPallete, 1);
        EXPECT_EQ(drawRandShape, 1);
        EXPECT_EQ(randEffect, 1);
        EXPECT_EQ(randView, 1);
        EXPECT_EQ(fastChange, 0);
    }
    TempDir home;
};

TEST_F(SettingsTest, FreshAccountGivesTheDefaults)
{
    imagePath = "x";
    randPallete = drawRandShape = randEffect = randView = 0;
    fastChange = 1;
    loadSettings();
    expectDefaults();
    EXPECT_EQ(usePreset, 0);
    EXPECT_EQ(settingsFilePath(), home.path() + "/Quorvane/Marbleflow Screensaver.conf");
}

TEST_F(SettingsTest, RoundTripOfAllSevenValuesIncludingAwkwardPaths)
{
    for (std::string path : {std::string("/home/me/Pictures/swirl.png"), std::string(" "), std::string(""),
                             std::string("/tmp/odd [name] = #1;\\x\n\ttab.gif"), std::string(5000, 'p')}) {
        imagePath = path;
        randPallete = 0;
        drawRandShape = 1;
        randEffect = 0;
        randView = 1;
        fastChange = 5;
        usePreset = 1;
        ASSERT_TRUE(saveSettings());
        imagePath = "changed";
        randPallete = drawRandShape = randEffect = randView = fastChange = usePreset = 7;
        loadSettings();
        EXPECT_EQ(imagePath, path);
        EXPECT_EQ(randPallete, 0);
        EXPECT_EQ(drawRandShape, 1);
        EXPECT_EQ(randEffect, 0);
        EXPECT_EQ(randView, 1);
        EXPECT_EQ(fastChange, 5);
        EXPECT_EQ(usePreset, 1);
    }
}

TEST_F(SettingsTest, FileUsesTheStoredNamesInOneGroup)
{
    loadSettings();  // the defaults of a fresh account
    imagePath = "/a.png";
    ASSERT_TRUE(saveSettings());
    const std::string text = readFile(settingsFilePath());
    for (const char* expected : {"[Marbleflow Screensaver]", "Image Path=/a.png", "randPallete=1", "drawRandShape=1",
                                 "randEffect=1", "randView=1", "fastChange=0", "usePreset=0"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
}

TEST_F(SettingsTest, EachValueIsReadOnItsOwn)
{
    writeSettingsFile(
        "[Marbleflow Screensaver]\n"
        "randPallete=zero\n"        // not a number: default
        "drawRandShape=0\n"
        "randEffect=1.5\n"          // not a whole number: default
        "randView=99999999999\n"    // does not fit: default
        "fastChange= 3 \n"
        "usePreset=\n");            // empty: keeps the value in memory
    usePreset = 1;
    loadSettings();
    EXPECT_EQ(imagePath, "None");
    EXPECT_EQ(randPallete, 1);
    EXPECT_EQ(drawRandShape, 0);
    EXPECT_EQ(randEffect, 1);
    EXPECT_EQ(randView, 1);
    EXPECT_EQ(fastChange, 3);
    EXPECT_EQ(usePreset, 1);
}

TEST_F(SettingsTest, GarbledOrUnreadableFileGivesDefaults)
{
    for (std::string text : {std::string("\x01\x02garbage\xff\xfe no group at all\n"), std::string("[Other]\nrandPallete=0\n"),
                             std::string("[Marbleflow Screensaver]\nImage Path=\xff\xfe\nrandPallete=0\n")}) {
        writeSettingsFile(text);
        randPallete = 0;
        loadSettings();
        EXPECT_EQ(imagePath, "None");
    }
    std::filesystem::remove(settingsFilePath());
    std::filesystem::create_directory(settingsFilePath());  // a folder where the file should be
    loadSettings();
    expectDefaults();
}

TEST_F(SettingsTest, UsePresetSurvivesALoadThatFindsNoFile)
{
    usePreset = 1;
    loadSettings();
    EXPECT_EQ(usePreset, 1);
}

// Runs in a child process started by the test below: saves the settings with
// the file size limit the parent's shell set, and reports through its exit code.
// Disabled so that it never runs on its own.
TEST(SettingsSaveChild, DISABLED_Save)
{
    const char* path = std::getenv("MARBLEFLOW_CHILD_IMAGE_PATH");
    ASSERT_NE(path, nullptr);
    imagePath = path;
    std::exit(saveSettings() ? 0 : 3);
}

TEST_F(SettingsTest, SaveThatCannotCompleteKeepsTheOldFile)
{
    imagePath = "/old.png";
    ASSERT_TRUE(saveSettings());
    const std::string before = readFile(settingsFilePath());

    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    auto saveInChild = [&](const std::string& shellSetUp) {
        return runCommand("MARBLEFLOW_CHILD_IMAGE_PATH=/new.png sh -c \"" + shellSetUp + "; exec '" + self +
                          "' --gtest_also_run_disabled_tests --gtest_filter=SettingsSaveChild.DISABLED_Save\" >/dev/null 2>&1");
    };
    // A full disk: every write fails and the save says so.
    EXPECT_EQ(saveInChild("trap '' XFSZ; ulimit -f 0"), 3);
    EXPECT_EQ(readFile(settingsFilePath()), before);
    // A crash in the middle of the save: the process is killed by its first write.
    const int killed = saveInChild("ulimit -f 0");
    EXPECT_TRUE(killed == -1 || killed == 128 + 25) << killed;  // SIGXFSZ
    EXPECT_EQ(readFile(settingsFilePath()), before);
    // The child does save when nothing stops it.
    EXPECT_EQ(saveInChild("true"), 0);
    loadSettings();
    EXPECT_EQ(imagePath, "/new.png");

    // A settings folder that cannot be made: nothing is written, nothing fails.
    const std::string blocked = home.file("Quorvane/Marbleflow Screensaver.conf");
    setenv("XDG_CONFIG_HOME", blocked.c_str(), 1);
    EXPECT_FALSE(saveSettings());
    setenv("XDG_CONFIG_HOME", home.path().c_str(), 1);
    loadSettings();
    EXPECT_EQ(imagePath, "/new.png");
}

// Runs in a child process started by the test below, in the environment that
// test gives it: writes where the settings live into the file
// $MARBLEFLOW_CHILD_OUT and, asked to, saves them and adds "saved" or the
// reason why not. Disabled so that it never runs on its own.
TEST(SettingsPlaceChild, DISABLED_Place)
{
    const char* out = std::getenv("MARBLEFLOW_CHILD_OUT");
    ASSERT_NE(out, nullptr);
    std::string report = settingsFilePath() + "\n";
    if (std::getenv("MARBLEFLOW_CHILD_SAVE")) {
        std::string reason;
        report += saveSettings(&reason) ? "saved" : reason;
    }
    std::ofstream(out) << report;
}

struct PlaceCase {
    const char* name;
    const char* environment;  // all of it; {dir} is the test's folder
    const char* place;        // {dir}, {passwd}: the home the password database gives us
    const char* saved;        // when the case saves: "saved", or a part of the reason
    const char* madePrivate;  // the folders the save made in {dir}/home, each to be mode 0700
};

class SettingsPlaceTest : public testing::TestWithParam<PlaceCase> {
protected:
    std::string substituted(std::string text) const
    {
        const passwd* user = getpwuid(getuid());
        const std::string home = user && user->pw_dir ? user->pw_dir : "";
        for (const auto& [name, value] : {std::pair<std::string, std::string>{"{dir}", dir.path()}, {"{passwd}", home}})
            for (size_t at; (at = text.find(name)) != std::string::npos;)
                text.replace(at, name.size(), value);
        return text;
    }
    TempDir dir;
};

// Where the settings live, as the idle managers start screensavers: with
// little or nothing of the session's environment.
TEST_P(SettingsPlaceTest, FollowsTheEnvironmentAndSavesIntoPrivateFolders)
{
    const PlaceCase& c = GetParam();
    std::filesystem::create_directory(dir.file("home"));
    std::filesystem::create_directory(dir.file("locked"));
    std::filesystem::permissions(dir.file("locked"), std::filesystem::perms(0555));
    // The sanitizers' settings pass through, so that a child of that build reports as the parent does.
    std::string keep;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            keep += std::string(" ") + name + "='" + value + "'";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int status = runCommand(
        "cd '" + dir.path() + "' && " + withFilePermissions() + "env -i PATH=/usr/bin:/bin" + keep + " " +
        substituted(c.environment) + " MARBLEFLOW_CHILD_OUT='" + dir.file("out") + "'" +
        (*c.saved ? " MARBLEFLOW_CHILD_SAVE=1" : "") + " '" + self +
        "' --gtest_also_run_disabled_tests --gtest_filter=SettingsPlaceChild.DISABLED_Place >/dev/null 2>&1");
    ASSERT_EQ(status, 0);
    const std::string report = readFile(dir.file("out"));
    const std::string place = report.substr(0, report.find('\n'));
    EXPECT_EQ(place, substituted(c.place));
    if (!*c.saved)
        return;
    const std::string saved = report.substr(report.find('\n') + 1);
    EXPECT_NE(saved.find(c.saved), std::string::npos) << saved;
    EXPECT_EQ(std::filesystem::exists(place), std::string(c.saved) == "saved");
    for (std::string folder = c.madePrivate; !folder.empty();
         folder = folder.rfind('/') == std::string::npos ? "" : folder.substr(0, folder.rfind('/')))
        EXPECT_EQ(std::filesystem::status(dir.file("home/" + folder)).permissions(), std::filesystem::perms(0700))
            << folder;
}

INSTANTIATE_TEST_SUITE_P(
    Environments, SettingsPlaceTest,
    testing::Values(
        PlaceCase{"XdgConfigHomeMadeOnSave", "HOME={dir}/home XDG_CONFIG_HOME={dir}/home/not/yet",
                  "{dir}/home/not/yet/Quorvane/Marbleflow Screensaver.conf", "saved", "not/yet/Quorvane"},
        PlaceCase{"OnlyHome", "HOME={dir}/home", "{dir}/home/.config/Quorvane/Marbleflow Screensaver.conf", "saved",
                  ".config/Quorvane"},
        PlaceCase{"RelativeXdgConfigHome", "HOME={dir}/home XDG_CONFIG_HOME=home",
                  "{dir}/home/.config/Quorvane/Marbleflow Screensaver.conf", "", ""},
        PlaceCase{"EmptyXdgConfigHome", "HOME={dir}/home XDG_CONFIG_HOME=",
                  "{dir}/home/.config/Quorvane/Marbleflow Screensaver.conf", "", ""},
        PlaceCase{"NoHome", "", "{passwd}/.config/Quorvane/Marbleflow Screensaver.conf", "", ""},
        PlaceCase{"EmptyHome", "HOME=", "{passwd}/.config/Quorvane/Marbleflow Screensaver.conf", "", ""},
        PlaceCase{"RelativeHome", "HOME=home", "{passwd}/.config/Quorvane/Marbleflow Screensaver.conf", "", ""},
        PlaceCase{"UnwritableXdgConfigHome", "HOME={dir}/home XDG_CONFIG_HOME={dir}/locked",
                  "{dir}/locked/Quorvane/Marbleflow Screensaver.conf", "Permission denied", ""}),
    CaseName());

}  // namespace
