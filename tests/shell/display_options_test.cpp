// The display mode's command line: which line goes where, the options, the
// window ids, $XSCREENSAVER_WINDOW, and the overrides over the stored settings.
#include "looks/image.h"
#include "shell/display_options.h"
#include "shell/settings.h"
#include "state/options.h"
#include "tests/support/case_name.h"
#include "tests/support/engine_fixture.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace {

// Splits on blanks by stream extraction, so runs of blanks collapse and an empty line gives no
// words; a word with a blank inside, or an empty word, cannot be written this way, which is why
// some tests below build their word lists by hand.
std::vector<std::string> wordsOf(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// One first word of a command line, and whether the test expects goesToOptionParser to send the
// line to the option parser rather than to the mode-letter reading.
struct RouteCase {
    const char* name;
    const char* firstWord;
    bool toOptionParser;
};

class RouteTest : public testing::TestWithParam<RouteCase> {};

TEST_P(RouteTest, FirstWordChoosesTheParser)
{
    // Only the first word is given, so the routing is judged on that word alone, whatever would
    // follow it.
    EXPECT_EQ(goesToOptionParser(GetParam().firstWord), GetParam().toOptionParser) << GetParam().firstWord;
}

// The cases draw the line: a word with two leading dashes goes to the option parser even when no
// option has that name ("--shpes", "--", "--s"). A word with one dash goes there only when it is
// one of the stock words listed, matched with case, so "-Root" and "-H" go to the mode-letter
// line, as do "-shapes" and "-image".
INSTANTIATE_TEST_SUITE_P(
    Words, RouteTest,
    testing::Values(RouteCase{"DoubleDashRoot", "--root", true}, RouteCase{"Root", "-root", true},
                    RouteCase{"WindowId", "-window-id", true}, RouteCase{"Window", "-window", true},
                    RouteCase{"Mono", "-mono", true}, RouteCase{"Install", "-install", true},
                    RouteCase{"NoInstall", "-noinstall", true}, RouteCase{"Visual", "-visual", true},
                    RouteCase{"Fps", "-fps", true}, RouteCase{"NoFps", "-no-fps", true},
                    RouteCase{"Display", "-display", true}, RouteCase{"Delay", "-delay", true},
                    RouteCase{"DoubleDashMisspelt", "--shpes", true},
                    RouteCase{"OneDashHelp", "-help", true}, RouteCase{"DashH", "-h", true},
                    RouteCase{"DashCapitalH", "-H", false},
                    RouteCase{"DoubleDashAlone", "--", true}, RouteCase{"DoubleDashS", "--s", true},
                    // One dash before anything else is the mode-letter line.
                    RouteCase{"OneDashShapes", "-shapes", false}, RouteCase{"OneDashPresets", "-presets", false},
                    RouteCase{"DashCapitalS", "-S", false}, RouteCase{"DashC", "-c", false},
                    RouteCase{"DashAlone", "-", false}, RouteCase{"SlashS", "/s", false},
                    RouteCase{"BareS", "s", false}, RouteCase{"Empty", "", false},
                    RouteCase{"OneDashImage", "-image", false}, RouteCase{"CapitalRoot", "-Root", false}),
    CaseName());

// The text to read, whether parseWindowId should accept it, and the id expected when it does.
struct WindowIdCase {
    const char* name;
    const char* text;
    bool valid;
    uint32_t id;
};

class WindowIdTest : public testing::TestWithParam<WindowIdCase> {};

TEST_P(WindowIdTest, Reads)
{
    // Preset to a value no valid case expects, so a valid case passes only if parseWindowId writes
    // the id; for refused text the id is not checked.
    uint32_t id = 12345;
    EXPECT_EQ(parseWindowId(GetParam().text, id), GetParam().valid) << GetParam().text;
    if (GetParam().valid) {
        EXPECT_EQ(id, GetParam().id);
    }
}

// Hex takes "0x" or "0X" with digits of either case; decimal takes plain digits. The largest
// 32-bit value is accepted in both forms ("0xffffffff", "4294967295"), and one more (2^32) is
// refused. Zero is refused in any form, as are signs, a leading blank, trailing letters, "0x" with
// no digits and the empty string.
INSTANTIATE_TEST_SUITE_P(
    Ids, WindowIdTest,
    testing::Values(WindowIdCase{"HexCapitalDigits", "0x2A00007", true, 0x2a00007},
                    WindowIdCase{"Hex", "0x2a00007", true, 0x2a00007}, WindowIdCase{"CapitalX", "0XFF", true, 255},
                    WindowIdCase{"Decimal", "44040199", true, 44040199},
                    WindowIdCase{"HexLargest", "0xffffffff", true, 0xffffffffu},
                    WindowIdCase{"DecimalLargest", "4294967295", true, 4294967295u},
                    WindowIdCase{"DecimalPast32Bits", "4294967296", false, 0},
                    WindowIdCase{"HexPast32Bits", "0x100000000", false, 0}, WindowIdCase{"Zero", "0", false, 0},
                    WindowIdCase{"HexZero", "0x0", false, 0}, WindowIdCase{"HexNoDigits", "0x", false, 0},
                    WindowIdCase{"Negative", "-5", false, 0}, WindowIdCase{"Plus", "+5", false, 0},
                    WindowIdCase{"Empty", "", false, 0}, WindowIdCase{"TrailingLetters", "12ab", false, 0},
                    WindowIdCase{"HexBadDigit", "0x12g", false, 0}, WindowIdCase{"LeadingBlank", " 12", false, 0},
                    WindowIdCase{"FarPast32Bits", "99999999999999999999", false, 0}),
    CaseName());

TEST(DisplayCommandTest, WindowIdWinsOverRootInEitherOrder)
{
    // "0x2a" and "42" are the same window, 42, so one expectation covers every line; rootAsked
    // must end false even on the lines that name --root.
    for (const char* line : {"--root --window-id 0x2a", "--window-id 0x2a --root", "-root -window-id 42",
                             "--window --window-id 42 --window"}) {
        DisplayCommand command;
        std::string error;
        bool usage = false;
        ASSERT_TRUE(parseDisplayCommand(wordsOf(line), command, error, usage)) << line << ": " << error;
        EXPECT_EQ(command.target.kind, WindowTarget::givenWindow) << line;
        EXPECT_EQ(command.target.window, 42u) << line;
        EXPECT_FALSE(command.rootAsked) << line;
    }
}

TEST(DisplayCommandTest, TargetsAndStockOptions)
{
    struct Case {
        const char* line;
        WindowTarget::Kind kind;
        bool rootAsked, fps;
        const char* displayName;
    };
    // Of --root, --window and --background the last one given decides the target, and rootAsked is
    // true only when the root is that last choice: "--background --root" asks for the root,
    // "--root --background" does not. "--fps --no-fps" ends with no figures; -display's value
    // lands in displayName; the stock X options are taken and leave the target alone.
    const Case cases[] = {
        {"--root", WindowTarget::rootWindow, true, false, ""},
        {"-root -fps", WindowTarget::rootWindow, true, true, ""},
        {"--window", WindowTarget::ownWindow, false, false, ""},
        {"--fps", WindowTarget::ownWindow, false, true, ""},
        {"--fps --no-fps", WindowTarget::ownWindow, false, false, ""},
        {"--root --window", WindowTarget::ownWindow, false, false, ""},
        {"--background", WindowTarget::background, false, false, ""},
        {"--root --background --fps", WindowTarget::background, false, true, ""},
        {"--background --root", WindowTarget::rootWindow, true, false, ""},
        {"-display :3.1 -root", WindowTarget::rootWindow, true, false, ":3.1"},
        {"--root --mono --install --noinstall --visual TrueColor -visual default", WindowTarget::rootWindow, true,
         false, ""},
    };
    for (const Case& c : cases) {
        DisplayCommand command;
        std::string error;
        bool usage = false;
        ASSERT_TRUE(parseDisplayCommand(wordsOf(c.line), command, error, usage)) << c.line << ": " << error;
        EXPECT_EQ(command.target.kind, c.kind) << c.line;
        EXPECT_EQ(command.rootAsked, c.rootAsked) << c.line;
        EXPECT_EQ(command.showFps, c.fps) << c.line;
        EXPECT_EQ(command.target.displayName, c.displayName) << c.line;
        EXPECT_EQ(command.action, DisplayCommand::run) << c.line;
    }
}

TEST(DisplayCommandTest, SettingOptionsTakeTwoDashesAndTheLastOneCounts)
{
    DisplayCommand command;
    std::string error;
    bool usage = false;
    // --presets is given twice and then --no-presets, so usePreset is expected at 0: each setting
    // option may repeat and the last one counts.
    ASSERT_TRUE(parseDisplayCommand(wordsOf("--root --no-random-palettes --shapes --random-effects --no-random-views "
                                            "--fast --presets --presets --no-presets --image /a/b.png"),
                                    command, error, usage))
        << error;
    const SettingOverrides& o = command.overrides;
    EXPECT_EQ(o.randPallete, 0);
    EXPECT_EQ(o.drawRandShape, 1);
    EXPECT_EQ(o.randEffect, 1);
    EXPECT_EQ(o.randView, 0);
    EXPECT_EQ(o.fastChange, 1);
    EXPECT_EQ(o.usePreset, 0);
    EXPECT_EQ(o.imagePath, "/a/b.png");

    // "--no-image" after "--image" leaves an empty path, which is a given override of no picture,
    // not an absent one.
    ASSERT_TRUE(parseDisplayCommand(wordsOf("--image /a.png --no-image"), command, error, usage));
    EXPECT_EQ(command.overrides.imagePath, "");
    // The same command object is parsed again, so a fresh parse is expected to start with no
    // overrides rather than keep those of the line before; unset overrides read as false here.
    ASSERT_TRUE(parseDisplayCommand(wordsOf("--root"), command, error, usage));
    EXPECT_FALSE(command.overrides.imagePath || command.overrides.randPallete || command.overrides.usePreset);
}

TEST(DisplayCommandTest, ActionsOtherThanARun)
{
    // Help wins over a run even after --root, and the one-dash "-help" and "-h" count as help as
    // well.
    const std::pair<const char*, DisplayCommand::Action> cases[] = {
        {"--help", DisplayCommand::help},
        {"-help", DisplayCommand::help},
        {"-h", DisplayCommand::help},
        {"--root -h", DisplayCommand::help},
        {"--version", DisplayCommand::version},
        {"--check-image a.png", DisplayCommand::checkImage},
        {"--add-to-xscreensaver", DisplayCommand::addToList},
        {"--remove-from-xscreensaver", DisplayCommand::removeFromList},
    };
    for (const auto& [line, action] : cases) {
        DisplayCommand command;
        std::string error;
        bool usage = false;
        ASSERT_TRUE(parseDisplayCommand(wordsOf(line), command, error, usage)) << line;
        EXPECT_EQ(command.action, action) << line;
    }
}

struct RefusalCase {
    const char* name;
    const char* line;
    bool usage;
    const char* reason;
};

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, SaysWhy)
{
    DisplayCommand command;
    std::string error;
    // Started at the opposite of the expected value, so the check below fails unless
    // parseDisplayCommand sets usage either way.
    bool usage = !GetParam().usage;
    EXPECT_FALSE(parseDisplayCommand(wordsOf(GetParam().line), command, error, usage)) << GetParam().line;
    EXPECT_EQ(usage, GetParam().usage) << GetParam().line;
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    // The reason must fit on one line.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

// A missing value is refused with the usage shown; a window id that does not read is refused
// without it. The delay range is 1000 to 1000000, so 999 and 1000001 fall just outside. "-20000"
// is taken as the delay's value, as any word after a value option is, and then refused for its
// range.
INSTANTIATE_TEST_SUITE_P(
    Lines, RefusalTest,
    testing::Values(RefusalCase{"Misspelt", "--shpes", true, "unknown option \"--shpes\""},
                    RefusalCase{"UnknownAfterRoot", "--root --bogus", true, "\"--bogus\""},
                    // setting options take two dashes
                    RefusalCase{"SettingWithOneDash", "--root -presets", true, "\"-presets\""},
                    RefusalCase{"FastWithOneDash", "--root -fast", true, "\"-fast\""},
                    RefusalCase{"DoubleDashAlone", "--", true, "\"--\""},
                    RefusalCase{"WindowIdWithoutValue", "--root --window-id", true, "--window-id needs a value"},
                    RefusalCase{"ImageWithoutValue", "--image", true, "--image needs a value"},
                    RefusalCase{"CheckImageWithoutValue", "--check-image", true, "--check-image needs a value"},
                    RefusalCase{"DisplayWithoutValue", "-display", true, "-display needs a value"},
                    RefusalCase{"VisualWithoutValue", "--visual", true, "--visual needs a value"},
                    RefusalCase{"WindowIdZero", "--window-id 0", false, "\"0\""},
                    RefusalCase{"WindowIdNegative", "--window-id -5", false, "\"-5\""},
                    RefusalCase{"WindowIdNotANumber", "--window-id zz", false, "\"zz\""},
                    // the usage follows a bad delay, as every bad option
                    RefusalCase{"DelayWithoutValue", "--root --delay", true, "--delay needs a value"},
                    RefusalCase{"DelayNotANumber", "--delay fast", true, "\"fast\""},
                    RefusalCase{"DelayBelowTheRange", "-delay 999", true, "\"999\""},
                    RefusalCase{"DelayAboveTheRange", "--delay 1000001", true, "\"1000001\""},
                    RefusalCase{"DelayNegative", "--delay -20000", true, "\"-20000\""},
                    RefusalCase{"DelayWithUnit", "--delay 20000us", true, "\"20000us\""},
                    RefusalCase{"DelayFarTooLong", "--delay 99999999999999", true, "\"99999999999999\""}),
    CaseName());

TEST(DisplayCommandTest, UsageNamesEveryOption)
{
    // Every option, setting ones and stock ones alike, must appear somewhere in the usage text.
    const std::string usage = displayUsage;
    for (const char* option :
         {"--root", "--window-id", "--window", "--background", "--display", "--fps", "--no-fps", "--mono", "--install",
          "--noinstall", "--visual", "--image", "--no-image", "--random-palettes", "--no-random-palettes",
          "--shapes", "--no-shapes", "--random-effects", "--no-random-effects", "--random-views",
          "--no-random-views", "--fast", "--no-fast", "--presets", "--no-presets", "--add-to-xscreensaver",
          "--remove-from-xscreensaver", "--help", "-help", "-h", "--version", "--check-image", "--delay",
          "--no-stored-settings"})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

// A word after an option that takes a value is that value, whatever it looks
// like: a path with blanks, other letters or a leading dash.
TEST(DisplayCommandTest, ValuesAreTakenAsTheyAre)
{
    // "--root" and the empty string are among the paths: the word after a value option is its
    // value even when it looks like an option or is empty; the lists are built by hand since
    // wordsOf cannot hold them.
    for (const std::string path : {"my photo (2).jpeg", "Été über.JPG", "-dash.png", "--root", ""}) {
        DisplayCommand command;
        std::string error;
        bool usage = false;
        ASSERT_TRUE(parseDisplayCommand({"--check-image", path}, command, error, usage)) << path << ": " << error;
        EXPECT_EQ(command.action, DisplayCommand::checkImage);
        EXPECT_EQ(command.checkedPicture, path);
        // The same command is reused, so the --check-image action from the line before must give
        // way to the target that "--window" sets.
        ASSERT_TRUE(parseDisplayCommand({"--image", path, "--window"}, command, error, usage)) << path;
        EXPECT_EQ(command.overrides.imagePath, path);
        EXPECT_EQ(command.target.kind, WindowTarget::ownWindow);
    }
}

// The usage says first how to try Marbleflow, then how to run it.
TEST(DisplayCommandTest, UsageStartsWithTryingAndRunning)
{
    const std::string usage = displayUsage;
    // "usage: marbleflow --window" is 26 characters: "usage: " is 7 and "marbleflow" 10, then "
    // --window" 9.
    EXPECT_EQ(usage.substr(0, usage.find('\n')).substr(0, 26), "usage: marbleflow --window");
    const size_t second = usage.find('\n') + 1;
    // Column 7 puts "marbleflow /s" under the "marbleflow" of the first line, just past the 7
    // characters of "usage: ".
    EXPECT_EQ(usage.substr(second, usage.find('\n', second) - second).find("marbleflow /s"), 7u);
}

// The program itself: what goes where, and the exit codes.
TEST(DisplayCommandLineTest, HelpVersionAndMistakes)
{
    struct Case {
        const char* arguments;
        int status;
        const char* out;  // a piece of standard output, or ""
        const char* err;  // a piece of standard error, or ""
    };
    // Help and version go to standard output with status 0; every mistake goes to standard error
    // with status 1, and the usage follows the reason on the next line. A bad window id shows no
    // usage, so its error is checked alone.
    const Case cases[] = {
        {"--version", 0, "Marbleflow Screensaver 1.0.0.1\nMaintainer: ", ""},
        {"--version", 0, "\nReport bugs to: ", ""},
        {"--help", 0, "--remove-from-xscreensaver", ""},
        {"-help", 0, "usage: marbleflow --window", ""},
        {"-h", 0, "usage: marbleflow --window", ""},
        {"--check-image", 1, "", "--check-image needs a value"},
        {"-root --help", 0, "usage: marbleflow", ""},
        {"--shpes", 1, "", "unknown option \"--shpes\"\nusage: marbleflow"},
        {"--root --bogus", 1, "", "--no-random-palettes"},
        {"--root --window-id", 1, "", "needs a value"},
        {"--root --window-id 0x0", 1, "", "not 0"},
        // Not mode "d" any more: the display mode's delay, checked.
        {"-delay 100", 1, "", "\"100\"\nusage: marbleflow"},
        {"-root -delay 2000000", 1, "", "1000 to 1000000"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // DISPLAY is unset so no case can reach an X server; each case writes into its own
        // temporary folder so no output carries over.
        const int status = runCommand("env -u DISPLAY '" SCREENSAVER "' " + std::string(c.arguments) + " >'" +
                                      dir.file("out") + "' 2>'" + dir.file("err") + "'");
        EXPECT_EQ(status, c.status) << c.arguments;
        const std::string out = readFile(dir.file("out")), err = readFile(dir.file("err"));
        EXPECT_NE(out.find(c.out), std::string::npos) << c.arguments << ": " << out;
        EXPECT_NE(err.find(c.err), std::string::npos) << c.arguments << ": " << err;
        // find("") matches any text at 0, so an empty expected piece is checked as an empty stream
        // here instead.
        if (!*c.out) {
            EXPECT_EQ(out, "") << c.arguments;
        }
        if (!*c.err) {
            EXPECT_EQ(err, "") << c.arguments;
        }
    }
}

TEST(RootTargetTest, XScreenSaverWindowOrTheRoot)
{
    struct Case {
        const char* environment;
        WindowTarget::Kind kind;
        uint32_t window;
        bool warns;
    };
    // $XSCREENSAVER_WINDOW: unset or empty means the root with no warning; a readable id means
    // that window; text that does not read as an id, "0" and "0x" included, falls back to the root
    // with a one-line warning.
    const Case cases[] = {
        {nullptr, WindowTarget::rootWindow, 0, false}, {"", WindowTarget::rootWindow, 0, false},
        {"0x2A00007", WindowTarget::givenWindow, 0x2a00007, false}, {"123", WindowTarget::givenWindow, 123, false},
        {"garbage", WindowTarget::rootWindow, 0, true}, {"0", WindowTarget::rootWindow, 0, true},
        {"0x", WindowTarget::rootWindow, 0, true},
    };
    for (const Case& c : cases) {
        std::string warning;
        const WindowTarget target = resolveRootTarget(c.environment, warning);
        const std::string name = c.environment ? c.environment : "(unset)";
        EXPECT_EQ(target.kind, c.kind) << name;
        EXPECT_EQ(target.window, c.window) << name;
        EXPECT_EQ(!warning.empty(), c.warns) << name;
        EXPECT_EQ(warning.find('\n'), std::string::npos);
    }
}

// The stored settings say one thing, the command line another.
class OverridesTest : public testing::Test {
protected:
    // The stored values differ from the defaults of a fresh account in the picture, drawRandShape
    // (0 against 1) and usePreset (1 against 0), so a test can tell whether the stored file or the
    // defaults stand beneath the overrides.
    void SetUp() override
    {
        // The folder member is constructed before SetUp runs, so the settings path it governs is
        // in place before the file is written.
        std::filesystem::create_directories(std::filesystem::path(settingsFilePath()).parent_path());
        std::ofstream(settingsFilePath()) << "[Marbleflow Screensaver]\nImage Path=stored.png\nrandPallete=1\n"
                                             "drawRandShape=0\nrandEffect=1\nrandView=1\nfastChange=0\nusePreset=1\n";
    }
    // The hook that keepOverridesOverReloads installs is cleared and the globals reloaded here,
    // while the folder still stands, so no override or preset reaches a later test.
    void TearDown() override
    {
        optionsReloadHook = nullptr;
        usePreset = 0;
        loadSettings();
    }
    ScopedSettingsFolder folder;
};

TEST_F(OverridesTest, OnlyTheGivenSettingsChangeAndNothingIsStored)
{
    // Read before anything is applied, so the last check proves that applyOverrides changed no
    // byte of the stored file.
    const std::string before = readFile(settingsFilePath());
    loadSettings();
    SettingOverrides overrides;
    overrides.randPallete = 0;
    overrides.drawRandShape = 1;
    overrides.usePreset = 0;
    // Only randPallete, drawRandShape and usePreset are given; the picture and randEffect must
    // keep their stored values.
    applyOverrides(overrides);
    EXPECT_EQ(imagePath, "stored.png");
    EXPECT_EQ(randPallete, 0);
    EXPECT_EQ(drawRandShape, 1);
    EXPECT_EQ(randEffect, 1);
    EXPECT_EQ(usePreset, 0);
    EXPECT_EQ(readFile(settingsFilePath()), before);
}

TEST_F(OverridesTest, SurviveTheImageReloadsThatReReadTheSettings)
{
    loadSettings();
    SettingOverrides overrides;
    overrides.imagePath = "";
    overrides.randPallete = 0;
    overrides.fastChange = 1;
    // An empty picture path is given as an override, so the reload must keep no picture rather
    // than restore "stored.png".
    keepOverridesOverReloads(overrides);
    ASSERT_NE(optionsReloadHook, nullptr);
    for (int reload = 0; reload < 3; reload++) {
        // Each pass sets the globals back by hand to what a reload that ignored the overrides
        // would leave, so the checks below can only pass if the reload applied them again.
        randPallete = 1;  // as a reload without the overrides would leave it
        fastChange = 0;
        // The image reload of a random effect change re-reads the settings first.
        loadCanvasImage(imagePath, 0);
        EXPECT_EQ(imagePath, "");
        EXPECT_EQ(randPallete, 0);
        EXPECT_EQ(fastChange, 1);
        EXPECT_EQ(drawRandShape, 0);  // stored, not overridden
        EXPECT_EQ(usePreset, 1);
    }
}

TEST(DisplayCommandTest, DelayAndTheStoredSettingsSwitch)
{
    struct Case {
        const char* line;
        int32_t delay;  // 0: none given
        bool stored;
    };
    // 0 marks no delay given; no valid delay can be 0, as the range starts at 1000. "0033333"
    // reads as 33333, leading zeros and all, and the stored settings are used unless
    // --no-stored-settings is given.
    const Case cases[] = {
        {"--root", 0, true},
        {"--root --delay 16667", 16667, true},
        {"-root -delay 1000", 1000, true},
        {"--delay 1000000 --window", 1000000, true},
        {"--delay 50000 --delay 20000", 20000, true},  // the last one counts
        {"--root --no-stored-settings", 0, false},
        {"--no-stored-settings --delay 0033333 --fast", 33333, false},
    };
    for (const Case& c : cases) {
        DisplayCommand command;
        std::string error;
        bool usage = false;
        ASSERT_TRUE(parseDisplayCommand(wordsOf(c.line), command, error, usage)) << c.line << ": " << error;
        EXPECT_EQ(command.overrides.passDelay.value_or(0), c.delay) << c.line;
        EXPECT_EQ(command.storedSettings, c.stored) << c.line;
    }
}

// What a command line sets, written back as a command line, reads as the same.
TEST(DisplayCommandTest, OverrideWordsReadBackAsTheSameOverrides)
{
    // Case 0 has no override at all; case 1 only an empty picture; the delays 1000 and 1000000 are
    // the two ends of the range.
    std::vector<SettingOverrides> cases(5);
    cases[1].imagePath = "";
    cases[2].imagePath = "/pictures/a picture with blanks.png";
    cases[2].randPallete = 0;
    cases[2].drawRandShape = 1;
    cases[2].passDelay = 1000;
    cases[3].imagePath = "--looks-like-an-option.png";
    cases[3].randEffect = 1;
    cases[3].randView = 0;
    cases[3].fastChange = 1;
    cases[3].usePreset = 0;
    cases[4].usePreset = 1;
    cases[4].passDelay = 1000000;
    // Each set of overrides is written out by overrideWords and parsed back; every field, absent
    // ones included, must come back unchanged.
    for (const SettingOverrides& overrides : cases) {
        DisplayCommand command;
        std::string error;
        bool usage = false;
        const std::vector<std::string> words = overrideWords(overrides);
        ASSERT_TRUE(parseDisplayCommand(words, command, error, usage)) << error;
        const SettingOverrides& read = command.overrides;
        EXPECT_EQ(read.imagePath, overrides.imagePath);
        EXPECT_EQ(read.randPallete, overrides.randPallete);
        EXPECT_EQ(read.drawRandShape, overrides.drawRandShape);
        EXPECT_EQ(read.randEffect, overrides.randEffect);
        EXPECT_EQ(read.randView, overrides.randView);
        EXPECT_EQ(read.fastChange, overrides.fastChange);
        EXPECT_EQ(read.usePreset, overrides.usePreset);
        EXPECT_EQ(read.passDelay, overrides.passDelay);
    }
}

TEST_F(OverridesTest, WithoutTheStoredSettingsTheDefaultsStandUnderTheCommandLineAtEveryReload)
{
    // The stored file is loaded first, so the checks show that its picture and presets are set
    // aside, not just never read.
    loadSettings();  // stored: a picture, no shapes, presets
    SettingOverrides overrides;
    overrides.fastChange = 1;
    overrides.passDelay = 33333;
    // false: the stored settings play no part, so the defaults of a fresh account stand under the
    // command line; the first pass checks them with no reload, as applied by this call itself.
    keepOverridesOverReloads(overrides, false);
    for (int reload = 0; reload < 2; reload++) {
        if (reload)
            loadCanvasImage(imagePath, 0);  // re-reads through the hook
        EXPECT_EQ(imagePath, "");           // no picture
        EXPECT_EQ(randPallete, 1);
        EXPECT_EQ(drawRandShape, 1);
        EXPECT_EQ(randEffect, 1);
        EXPECT_EQ(randView, 1);
        EXPECT_EQ(fastChange, 1);
        EXPECT_EQ(usePreset, 0);
        EXPECT_EQ(passDelay, 33333);
    }
}

TEST_F(OverridesTest, StoredDelayIsReadAndACommandLineDelayWins)
{
    // Appended after the stored group's last line, so the delay belongs to the Marbleflow group.
    std::ofstream(settingsFilePath(), std::ios::app) << "delay=50000\n";
    loadSettings();
    EXPECT_EQ(passDelay, 50000);
    SettingOverrides overrides;
    overrides.passDelay = 20000;
    keepOverridesOverReloads(overrides);
    // The reload re-reads the stored 50000, and the hook must put the command line's 20000 back
    // over it.
    loadCanvasImage(imagePath, 0);
    EXPECT_EQ(passDelay, 20000);
}

// Every option the settings app's description passes is one the parser takes,
// and every setting option is in the description.
TEST(SettingsAppDescriptionTest, PassesOnlyOptionsTheParserTakes)
{
    // The settings app's description, read from the source tree beside the tests.
    const std::string xml = readFile(TEST_SOURCE_DIR "/../dist/marbleflow.xml");
    ASSERT_FALSE(xml.empty());
    // Gathers the values of arg, arg-set and arg-unset attributes alike.
    const std::regex argument(R"re(\barg(?:-set|-unset)?="([^"]*)")re");
    std::vector<std::string> words;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), argument); it != std::sregex_iterator(); ++it) {
        std::string arg = (*it)[1].str();
        const size_t blank = arg.find(" %");
        // A value placeholder becomes a real value: 16667 for the delay, a picture path otherwise,
        // so the gathered words can parse.
        if (blank != std::string::npos)
            arg = arg.substr(0, blank) + (arg.find("--delay") == 0 ? " 16667" : " /some/picture.png");
        for (const std::string& word : wordsOf(arg))
            words.push_back(word);
    }
    DisplayCommand command;
    std::string error;
    bool usage = false;
    // Every argument of the description is put on one line together, so they must parse as a
    // whole, not just one by one.
    EXPECT_TRUE(parseDisplayCommand(words, command, error, usage)) << error;
    // Each option is looked for with its quotes, so it must be a whole attribute value.
    for (const char* option : {"--root", "--image %", "--no-random-palettes", "--no-shapes", "--no-random-effects",
                               "--no-random-views", "--fast", "--presets"})
        EXPECT_NE(xml.find(std::string("\"") + option + "\""), std::string::npos) << option;
    EXPECT_NE(xml.find("_label=\"Marbleflow\""), std::string::npos);
    // Under the settings app the stored settings play no part: the description
    // speaks of the picture, not of the configuration dialog.
    EXPECT_NE(xml.find("--no-stored-settings"), std::string::npos);
    EXPECT_EQ(xml.find("marbleflow /c"), std::string::npos);
    EXPECT_NE(xml.find("picture"), std::string::npos);
}

// What the settings app shows is what the display mode does: every control's
// arguments parse; each control at its default passes nothing (a box with one
// argument, passed only away from its default) or exactly the default; and the
// boxes' default marks are the display mode's defaults.
TEST_F(OverridesTest, SettingsAppControlsAtTheirDefaultsAreTheDisplayModesDefaults)
{
    const std::string xml = readFile(TEST_SOURCE_DIR "/../dist/marbleflow.xml");
    // The leading blank and the "=" right after the name keep "arg" from matching "arg-set" or a
    // name that merely ends in "arg"; absent means nullopt.
    const auto attribute = [](const std::string& element, const std::string& name) -> std::optional<std::string> {
        std::smatch found;
        if (std::regex_search(element, found, std::regex("\\s" + name + "=\"([^\"]*)\"")))
            return found[1].str();
        return std::nullopt;
    };
    // The display mode's options with `words` after the settings app's command.
    std::vector<std::string> command;
    // The command element's words come first, as the settings app passes them; since the
    // description passes --no-stored-settings, the overrides go in over the defaults, and the
    // globals then show what the display mode would run with.
    const auto run = [&](const std::vector<std::string>& words) {
        std::vector<std::string> line = command;
        line.insert(line.end(), words.begin(), words.end());
        DisplayCommand parsed;
        std::string error;
        bool usage = false;
        EXPECT_TRUE(parseDisplayCommand(line, parsed, error, usage)) << error;
        EXPECT_FALSE(parsed.storedSettings);
        keepOverridesOverReloads(parsed.overrides, parsed.storedSettings);
    };
    // Opening tags only; the command element supplies the fixed words, every other element is a
    // control.
    const std::regex element(R"re(<(command|boolean|number|file|select|string)\b[^>]*>)re");
    std::vector<std::string> controls;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), element); it != std::sregex_iterator(); ++it) {
        if ((*it)[1] == "command")
            for (const std::string& word : wordsOf(*attribute((*it)[0].str(), "arg")))
                command.push_back(word);
        else
            controls.push_back((*it)[0].str());
    }
    // Nine controls: the frame-rate slider, the picture and seven boxes.
    ASSERT_EQ(controls.size(), 9u) << "the slider, the picture and seven boxes";

    // Everything at its default: the defaults of a fresh account, no picture.
    run({});
    EXPECT_EQ(imagePath, "");
    EXPECT_EQ(randPallete, 1);
    EXPECT_EQ(drawRandShape, 1);
    EXPECT_EQ(randEffect, 1);
    EXPECT_EQ(randView, 1);
    EXPECT_EQ(fastChange, 0);
    EXPECT_EQ(usePreset, 0);
    EXPECT_EQ(passDelay, defaultPassDelay);

    for (const std::string& control : controls) {
        SCOPED_TRACE(control);
        const auto set = attribute(control, "arg-set"), unset = attribute(control, "arg-unset");
        // A box passes exactly one of arg-set and arg-unset, so at its default it passes nothing.
        if (control.compare(0, 8, "<boolean") == 0) {
            // One argument: the box passes nothing at its default.
            ASSERT_NE(bool(set), bool(unset));
            if (*attribute(control, "id") == "showfps")
                continue;  // shows figures, changes no setting
            // Away from the default it turns its setting the other way.
            const int32_t before[] = {randPallete, drawRandShape, randEffect, randView, fastChange, usePreset};
            run(wordsOf(set ? *set : *unset));
            const int32_t after[] = {randPallete, drawRandShape, randEffect, randView, fastChange, usePreset};
            int changed = 0;
            for (int i = 0; i < 6; i++)
                if (before[i] != after[i]) {
                    changed++;
                    // Checked by default (arg-unset) means on by default.
                    EXPECT_EQ(before[i] != 0, bool(unset)) << i;
                }
            EXPECT_EQ(changed, 1);
            // Back to the defaults, so the next control starts from them.
            run({});
            continue;
        }
        const std::string arg = *attribute(control, "arg");
        const size_t mark = arg.find('%');
        ASSERT_NE(mark, std::string::npos);
        // The value is appended as one word, as the settings app passes it, so a path with blanks
        // stays whole.
        const auto with = [&](const std::string& value) {
            std::vector<std::string> words = wordsOf(arg.substr(0, mark));
            words.push_back(value);  // one word, as the settings app passes it
            run(words);
        };
        // The slider's default must give exactly defaultPassDelay; its low and high ends must
        // parse and land as the delay unchanged.
        if (control.compare(0, 7, "<number") == 0) {
            // At its default the slider passes exactly the default; its ends parse.
            with(*attribute(control, "default"));
            EXPECT_EQ(passDelay, defaultPassDelay);
            for (const char* end : {"low", "high"}) {
                with(*attribute(control, end));
                EXPECT_EQ(std::to_string(passDelay), *attribute(control, end));
            }
            EXPECT_EQ(attribute(control, "convert"), std::optional<std::string>("invert"));
            EXPECT_EQ(attribute(control, "_label"), std::optional<std::string>("Frame rate"));
        } else {
            // The picture: empty means none; a path with blanks is that path.
            EXPECT_EQ(attribute(control, "default").value_or(""), "");
            // An empty value from the picture field means no picture.
            with("");
            EXPECT_EQ(imagePath, "");
            with("/home/a user/my pictures/marble.png");
            EXPECT_EQ(imagePath, "/home/a user/my pictures/marble.png");
        }
        // The defaults again before the next control.
        run({});
    }
}

}  // namespace
