// Marbleflow's line in the daemon's programs: list, added and taken out again.
#include "shell/daemon_list.h"
#include "tests/support/case_name.h"
#include "tests/support/engine_fixture.h"
#include "tests/support/process.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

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
        // Found by the fuzz harness: the name runs over a continued line, and is a second list.
        {"programs\\\n: maze\nprograms: qix\n", ListEdit::garbled},
    };
    for (const Case& c : cases) {
        std::string result = "untouched";
        EXPECT_EQ(addProgramLine(c.text, command, result), c.edit) << c.text;
        EXPECT_EQ(removeProgramLine(c.text, command, result), c.edit) << c.text;
        EXPECT_EQ(result, "untouched");
    }
}

// Inputs where the add once changed more than its line, or doubled it.
TEST(DaemonListTest, TrickyListsKeepEveryOtherLineAndNeverGetASecondLine)
{
    struct Case {
        const char* name;
        std::string text;
        std::string command;
        std::string added;  // the add's text, "" when only the round trip counts
    };
    const std::string quoted = daemonCommand("/home/a b/it's:here/marbleflow");
    const Case cases[] = {
        // A blank list: a continued line would take the next resource into the list.
        {"BlankListBeforeAResource", "programs:\nlock: False\n", command,
         "programs:\t\"Marbleflow\" marbleflow --root \\n\nlock: False\n"},
        // The file the add makes from nothing, when it was there already: not removed with the line.
        {"OnlyABlankList", "programs:\n", command, ""},
        {"BlankListAtTheEnd", "lock: False\nprograms: \t", command, ""},
        // A colon in the program's path is no visual ("GL:").
        {"ColonInThePath", "programs: maze -root\n", quoted, ""},
        // The daemon joins continued lines before it reads a name.
        {"NameOverAContinuedLine", "prog\\\nrams: maze -root\n", command,
         "prog\\\nrams:\t\"Marbleflow\" marbleflow --root \\n\\\n maze -root\n"},
    };
    for (const Case& c : cases) {
        std::string result, again, back;
        ASSERT_EQ(addProgramLine(c.text, c.command, result), ListEdit::changed) << c.name;
        if (!c.added.empty()) {
            EXPECT_EQ(result, c.added) << c.name;
        }
        EXPECT_EQ(addProgramLine(result, c.command, again), ListEdit::unchanged) << c.name;
        ASSERT_EQ(removeProgramLine(result, c.command, back), ListEdit::changed) << c.name;
        EXPECT_EQ(back, c.text) << c.name;
    }
}

TEST(DaemonListTest, ALineForAnotherCopyOfTheProgramNowRunsThisOne)
{
    const std::string text = "timeout: 0:10:00\nprograms:\\\n"
                             "-\t\"Marbleflow\" /home/ada/build/marbleflow --root --fast \\n\\\n"
                             "  maze -root \\n\n";
    std::string result, again;
    ASSERT_EQ(addProgramLine(text, command, result), ListEdit::replaced);
    // Its place, its state (off), its name and its options stay.
    EXPECT_EQ(result, "timeout: 0:10:00\nprograms:\\\n"
                      "-\t\"Marbleflow\" marbleflow --root --fast \\n\\\n"
                      "  maze -root \\n\n");
    EXPECT_EQ(addProgramLine(result, command, again), ListEdit::unchanged);
    // From another copy, the line follows that one.
    EXPECT_EQ(addProgramLine(result, "/opt/mf/bin/marbleflow --root", again), ListEdit::replaced);
    EXPECT_EQ(again.find("/home/ada"), std::string::npos);
}

TEST(DaemonListTest, RemovingNeverJoinsTheEntriesAroundTheLine)
{
    // Our line, but the line before it runs on into it: no entry of its own.
    const std::string text = "programs:\\\n  maze -root \\\n  \"Marbleflow\" marbleflow --root \\n\\\n"
                             "  deco -root \\n\n";
    std::string result = "untouched";
    EXPECT_EQ(removeProgramLine(text, command, result), ListEdit::unchanged);
    EXPECT_EQ(result, "untouched");
    // An entry of its own, sharing its line with the next one.
    const std::string shared = "programs:\\\n  maze -root \\n\\\n  \"Marbleflow\" marbleflow --root \\n deco -root \\n\n";
    EXPECT_EQ(removeProgramLine(shared, command, result), ListEdit::notRemovable);
    EXPECT_EQ(result, "untouched");
}

// The real-looking files the editor's fuzz harness starts from.
TEST(DaemonListTest, SeedFilesGoBackByteForByte)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TEST_SOURCE_DIR "/shell/corpus/xscreensaver")) {
        const std::string text = readFile(entry.path().string());
        files++;
        for (const std::string& c : {command, daemonCommand("/opt/mf/bin/marbleflow")}) {
            std::string result, again, back;
            const ListEdit added = addProgramLine(text, c, result);
            const std::string name = entry.path().filename().string() + " with " + c;
            ASSERT_NE(added, ListEdit::garbled) << name;
            if (added == ListEdit::unchanged)
                continue;
            EXPECT_EQ(addProgramLine(result, c, again), ListEdit::unchanged) << name;
            if (added == ListEdit::changed) {
                ASSERT_EQ(removeProgramLine(result, c, back), ListEdit::changed) << name;
                EXPECT_EQ(back, text) << name;
            }
        }
    }
    EXPECT_GT(files, 0);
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
    int run(const std::string& option, const std::string& prefix = "")
    {
        return runCommand(prefix + "env HOME='" + home.path() + "' '" SCREENSAVER "' " + option + " >'" +
                          outputs.file("out") + "' 2>'" + outputs.file("err") + "'");
    }
    std::string list() const { return readFile(home.file(".xscreensaver")); }
    std::string errors() const { return readFile(outputs.file("err")); }
    TempDir home;
    TempDir outputs;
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
    EXPECT_NE(readFile(outputs.file("out")).find("Taken out"), std::string::npos);
    ASSERT_EQ(run("--remove-from-xscreensaver"), 0) << errors();
    EXPECT_NE(readFile(outputs.file("out")).find("Not in the daemon's list"), std::string::npos);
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
    EXPECT_NE(readFile(outputs.file("out")).find("nothing changed"), std::string::npos);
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

struct WriteFailureCase {
    const char* name;
    const char* problem;  // what the one line on stderr says
};

class WriteFailureTest : public DaemonListFileTest, public testing::WithParamInterface<WriteFailureCase> {
protected:
    void TearDown() override
    {
        std::filesystem::permissions(home.path(), std::filesystem::perms(0755));
        if (mounted)
            runCommand("umount '" + home.path() + "'");
    }
    // The folder's names, and the list's bytes and inode.
    std::string snapshot() const
    {
        std::string names;
        for (const auto& entry : std::filesystem::directory_iterator(home.path()))
            names += entry.path().filename().string() + "\n";
        struct stat s {};
        stat(home.file(".xscreensaver").c_str(), &s);
        const bool file = std::filesystem::is_regular_file(home.file(".xscreensaver"));
        return names + std::to_string(s.st_ino) + "\n" + (file ? list() : "(a folder)");
    }
    bool mounted = false;
};

// Whatever stops the write, the list stays as it was, nothing is left beside
// it, and one line says why.
TEST_P(WriteFailureTest, LeavesTheFileUntouchedAndSaysWhy)
{
    const std::string name = GetParam().name;
    if (name == "FullDisk") {
        mounted = runCommand("mount -t tmpfs -o size=64k,mode=0755 tmpfs '" + home.path() + "' 2>/dev/null") == 0;
        if (!mounted)
            GTEST_SKIP() << "a small tmpfs cannot be mounted here (that takes root)";
    }
    if (name == "FolderInTheWay")
        std::filesystem::create_directory(home.file(".xscreensaver"));
    else
        std::ofstream(home.file(".xscreensaver"), std::ios::binary) << typical;
    if (name == "ReadOnlyFile")
        std::filesystem::permissions(home.file(".xscreensaver"), std::filesystem::perms(0444));
    if (name == "ReadOnlyFolder")
        std::filesystem::permissions(home.path(), std::filesystem::perms(0555));
    if (name == "FullDisk")
        runCommand("dd if=/dev/zero of='" + home.file("filler") + "' bs=4096 >/dev/null 2>&1");
    const std::string before = snapshot();

    EXPECT_EQ(run("--add-to-xscreensaver", withFilePermissions()), 2);
    const std::string said = errors();
    EXPECT_NE(said.find(GetParam().problem), std::string::npos) << said;
    EXPECT_NE(said.find("nothing changed"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Causes, WriteFailureTest,
                         testing::Values(WriteFailureCase{"ReadOnlyFile", "it is read-only"},
                                         WriteFailureCase{"ReadOnlyFolder", "Permission denied"},
                                         WriteFailureCase{"FolderInTheWay", "cannot read"},
                                         WriteFailureCase{"FullDisk", "No space left on device"}),
                         CaseName());

// The daemon's settings app saving between our read and our replacement, on
// as many attempts as `savesMeanwhile` says.
std::string listMeanwhile;
int savesMeanwhile = 0;

void anotherProgramSaves(int attempt)
{
    if (attempt < savesMeanwhile)
        std::ofstream(listMeanwhile, std::ios::app) << "! saved meanwhile " << attempt << "\n";
}

TEST_F(DaemonListFileTest, ASaveMeanwhileIsKeptAndTheEditStartsOver)
{
    listMeanwhile = home.file(".xscreensaver");
    for (int saves : {1, 3, 4}) {
        std::ofstream(listMeanwhile, std::ios::binary) << typical;
        savesMeanwhile = saves;
        std::string theirs = typical;
        for (int i = 0; i < saves; i++)
            theirs += "! saved meanwhile " + std::to_string(i) + "\n";
        const int status = editListFile(listMeanwhile, ListAction::add, "/opt/mf/bin/marbleflow", anotherProgramSaves);
        std::string expected = theirs;
        if (saves <= 3) {
            // Started over with their file: both their change and our line are in.
            EXPECT_EQ(status, 0) << saves;
            ASSERT_EQ(addProgramLine(theirs, daemonCommand("/opt/mf/bin/marbleflow"), expected), ListEdit::changed);
        } else {
            EXPECT_EQ(status, 2) << "gives up after four tries";
        }
        EXPECT_EQ(list(), expected) << saves;
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.path()), std::filesystem::directory_iterator()),
                  1)
            << "nothing left beside it";
    }
    savesMeanwhile = 0;
}

}  // namespace
