#include "shell/settings.h"
#include "state/options.h"
#include "tests/support/engine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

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

}  // namespace
