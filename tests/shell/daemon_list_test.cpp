// Marbleflow's line in the daemon's programs: list, added and taken out again.
#include "shell/daemon_list.h"
#include "tests/support/engine_fixture.h"

#include <filesystem>
#include <fstream>

namespace {

const std::string command = "marbleflow --root";

// A ~/.xscreensaver as the daemon's settings app writes it (shortened).
const std::string typical =
    "# XScreenSaver Preferences File\n"
    "# Written by xscreensaver-settings 6.06 for root on Tue Dec 15 12:00:00 2026.\n"
    "\n"
    "timeout:\t\t0:10:00\n"
    "mode:\t\trandom\n"
    "selected:\t-1\n"
    "\n"
    "programs:\t\t\t\t\t\t\t      \\\n"
    "\t\t\t\tmaze --root\t\t\t\t    \\n\\\n"
    "- GL: \t\t\t\tsuperquadrics --root\t\t\t    \\n\\\n"
    "\t\t\t\tattraction --root\t\t\t    \\n\\\n"
    "\t\t\t\tdeco --root\t\t\t\t    \\n\n"
    "\n"
    "\n"
    "pointerHysteresis:\t10\n";

const std::string oneLine = "! mine\nprograms: maze --root\nlock: False\n";

std::string added(const std::string& text)
{
    std::string result;
    EXPECT_EQ(addProgramLine(text, command, result), ListEdit::changed);
    return result;
}

TEST(DaemonListTest, AddPutsTheLineAtTheTopAndRemoveGivesTheFileBack)
{
    for (const std::string& text : {typical, oneLine, std::string("programs:\\\n\tmaze --root\n"),
                                    std::string("junk line ~~ \xff\xfe\nprograms:\t\\\n  qix --root \\n\\\n\n")}) {
        const std::string withLine = added(text);
        EXPECT_NE(withLine.find("\t\"Marbleflow\" marbleflow --root \\n\\\n"), std::string::npos);
        // Only our line came in.
        EXPECT_EQ(withLine.size(), text.size() + std::string("\t\"Marbleflow\" marbleflow --root \\n\\\n").size());
        std::string again;
        EXPECT_EQ(addProgramLine(withLine, command, again), ListEdit::unchanged);
        std::string back;
        ASSERT_EQ(removeProgramLine(withLine, command, back), ListEdit::changed);
        EXPECT_EQ(back, text);
        EXPECT_EQ(removeProgramLine(text, command, back), ListEdit::unchanged);
    }
}

TEST(DaemonListTest, TheLineComesFirstInTheList)
{
    const std::string withLine = added(typical);
    const size_t programs = withLine.find("programs:");
    EXPECT_LT(withLine.find("Marbleflow", programs), withLine.find("maze", programs));
}

TEST(DaemonListTest, NoFileBecomesAFileOfThatOneResourceAndGoesAgain)
{
    const std::string made = added("");
    EXPECT_EQ(made, "programs:\t\"Marbleflow\" marbleflow --root \\n\\\n\n");
    std::string back = "x";
    ASSERT_EQ(removeProgramLine(made, command, back), ListEdit::changed);
    EXPECT_EQ(back, "");
}

TEST(DaemonListTest, ListedInAnyFormAlreadyChangesNothing)
{
    for (const char* text : {"programs: \"Marbleflow\" marbleflow --root \\n\n",
                             "programs:\\\n-\t\t\"Marbleflow\"  marbleflow   --root\t\\n\\\n maze -root\n",
                             "programs:\\\n  maze -root \\n\\\n  GL: marbleflow --root \\n\n"}) {
        std::string result;
        EXPECT_EQ(addProgramLine(text, command, result), ListEdit::unchanged) << text;
    }
}

TEST(DaemonListTest, RemovesTheLineFromTheSettingsAppsOwnLayout)
{
    // After the settings app has written the file anew, our line is one of its.
    const std::string rewritten = "programs:\t\t\t\t\t\t\t      \\\n"
                                  "  \"Marbleflow\"\t\t\t\tmarbleflow --root\t\t\t    \\n\\\n"
                                  "\t\t\t\tmaze --root\t\t\t\t    \\n\n";
    std::string result;
    ASSERT_EQ(removeProgramLine(rewritten, command, result), ListEdit::changed);
    EXPECT_EQ(result, "programs:\t\t\t\t\t\t\t      \\\n\t\t\t\tmaze --root\t\t\t\t    \\n\n");
    // As the last entry, taking it out would leave the line before it running on.
    const std::string last = "programs:\\\n  maze --root \\n\\\n  \"Marbleflow\" marbleflow --root \\n\nlock: False\n";
    EXPECT_EQ(removeProgramLine(last, command, result), ListEdit::notRemovable);
}

TEST(DaemonListTest, RefusesWhatItCannotEdit)
{
    struct Case {
        std::string text;
        ListEdit edit;
    };
    const Case cases[] = {
        {"timeout: 0:10:00\nmode: random\n", ListEdit::noPrograms},
        {"! programs: maze\n", ListEdit::noPrograms},
        {"lock: \\\nprograms: maze\n", ListEdit::noPrograms},  // a continued line, not a resource
        {std::string("programs: maze\n\0\0\0", 18), ListEdit::garbled},
        {"programs: maze\nprograms: qix\n", ListEdit::garbled},
    };
    for (const Case& c : cases) {
        std::string result = "untouched";
        EXPECT_EQ(addProgramLine(c.text, command, result), c.edit) << c.text;
        EXPECT_EQ(removeProgramLine(c.text, command, result), c.edit) << c.text;
        EXPECT_EQ(result, "untouched");
    }
}

TEST(DaemonListTest, CommandNamesTheProgramByItsPathOutsideTheDaemonsFolder)
{
    // The line the settings app writes for Marbleflow at its defaults.
    EXPECT_EQ(daemonCommand("/opt/mf/bin/marbleflow"), "/opt/mf/bin/marbleflow --root --no-stored-settings");
    EXPECT_EQ(daemonCommand("/home/a b/it's/marbleflow"),
              "'/home/a b/it'\\''s/marbleflow' --root --no-stored-settings");
    EXPECT_EQ(daemonCommand("/opt/mf/bin/marbleflow", "--root"), "/opt/mf/bin/marbleflow --root");
    if (!std::filesystem::exists(std::string(daemonProgramFolder) + "/marbleflow")) {
        EXPECT_EQ(daemonCommand(SCREENSAVER), std::string(SCREENSAVER) + " --root --no-stored-settings");
    }
}

// The two options on a real home folder.
class DaemonListFileTest : public testing::Test {
protected:
    int run(const std::string& option)
    {
        return runCommand("HOME='" + home.path() + "' '" SCREENSAVER "' " + option + " >'" + home.file("out") +
                          "' 2>'" + home.file("err") + "'");
    }
    std::string list() const { return readFile(home.file(".xscreensaver")); }
    std::string errors() const { return readFile(home.file("err")); }
    TempDir home;
};

// A line an older Marbleflow added (the stored settings under the daemon) is
// taken out too; the list is then as it was before it.
TEST_F(DaemonListFileTest, FormerLineIsTakenOutToo)
{
    std::string withFormer;
    ASSERT_EQ(addProgramLine(typical, std::string(SCREENSAVER) + " --root", withFormer), ListEdit::changed);
    std::ofstream(home.file(".xscreensaver"), std::ios::binary) << withFormer;
    ASSERT_EQ(run("--remove-from-xscreensaver"), 0) << errors();
    EXPECT_EQ(list(), typical);
    EXPECT_NE(readFile(home.file("out")).find("Taken out"), std::string::npos);
    ASSERT_EQ(run("--remove-from-xscreensaver"), 0) << errors();
    EXPECT_NE(readFile(home.file("out")).find("Not in the daemon's list"), std::string::npos);
}

TEST_F(DaemonListFileTest, MissingTypicalAndGarbledFiles)
{
    // Missing: made, then gone again.
    ASSERT_EQ(run("--add-to-xscreensaver"), 0) << errors();
    EXPECT_NE(list().find(std::string("\"Marbleflow\" ") + SCREENSAVER + " --root"), std::string::npos) << list();
    ASSERT_EQ(run("--remove-from-xscreensaver"), 0) << errors();
    EXPECT_FALSE(std::filesystem::exists(home.file(".xscreensaver")));

    // Typical: back byte for byte, its mode kept; a second add changes nothing.
    std::ofstream(home.file(".xscreensaver"), std::ios::binary) << typical;
    std::filesystem::permissions(home.file(".xscreensaver"), std::filesystem::perms(0640));
    ASSERT_EQ(run("--add-to-xscreensaver"), 0) << errors();
    const std::string withLine = list();
    EXPECT_EQ(run("--add-to-xscreensaver"), 0);
    EXPECT_NE(readFile(home.file("out")).find("nothing changed"), std::string::npos);
    EXPECT_EQ(list(), withLine);
    EXPECT_EQ(std::filesystem::status(home.file(".xscreensaver")).permissions(), std::filesystem::perms(0640));
    ASSERT_EQ(run("--remove-from-xscreensaver"), 0) << errors();
    EXPECT_EQ(list(), typical);
    EXPECT_EQ(run("--remove-from-xscreensaver"), 0);
    EXPECT_EQ(list(), typical);

    // Garbled: said so, left alone.
    const std::string garbled("programs: maze\n\0\x01\x02 binary", 25);
    std::ofstream(home.file(".xscreensaver"), std::ios::binary) << garbled;
    EXPECT_EQ(run("--add-to-xscreensaver"), 2);
    EXPECT_NE(errors().find("garbled"), std::string::npos) << errors();
    EXPECT_EQ(run("--remove-from-xscreensaver"), 2);
    EXPECT_EQ(list(), garbled);
}

TEST_F(DaemonListFileTest, NoProgramsAndUnreadableChangeNothing)
{
    std::ofstream(home.file(".xscreensaver")) << "timeout: 0:10:00\n";
    EXPECT_EQ(run("--add-to-xscreensaver"), 2);
    EXPECT_NE(errors().find("no programs:"), std::string::npos) << errors();
    EXPECT_EQ(errors().find('\n'), errors().size() - 1);
    EXPECT_EQ(list(), "timeout: 0:10:00\n");

    // A folder in its place cannot be read, even by root.
    std::filesystem::remove(home.file(".xscreensaver"));
    std::filesystem::create_directory(home.file(".xscreensaver"));
    EXPECT_EQ(run("--add-to-xscreensaver"), 2);
    EXPECT_NE(errors().find("cannot read"), std::string::npos) << errors();
    EXPECT_TRUE(std::filesystem::is_directory(home.file(".xscreensaver")));
}

TEST_F(DaemonListFileTest, ALinkedFileIsEditedWhereItLies)
{
    std::filesystem::create_directory(home.file("dotfiles"));
    std::ofstream(home.file("dotfiles/xscreensaver")) << oneLine;
    std::filesystem::create_symlink("dotfiles/xscreensaver", home.file(".xscreensaver"));
    ASSERT_EQ(run("--add-to-xscreensaver"), 0) << errors();
    EXPECT_TRUE(std::filesystem::is_symlink(home.file(".xscreensaver")));
    EXPECT_NE(readFile(home.file("dotfiles/xscreensaver")).find("Marbleflow"), std::string::npos);
    ASSERT_EQ(run("--remove-from-xscreensaver"), 0) << errors();
    EXPECT_EQ(readFile(home.file("dotfiles/xscreensaver")), oneLine);
}

}  // namespace
