/*
 * Tests the settings dialog's logic without a window. It covers the six option boxes and their
 * labels, how stored settings become a ConfigForm through loadSettings and formFromSettings, and
 * how confirmForm checks the form, writes the settings file and reports failures. The options are
 * global int32_t values that loadSettings, formFromSettings and confirmForm all share. Tests
 * therefore set or zero them before each step and read them back after loadSettings. Further cases
 * cover the frame-rate slider's conversion to a delay in microseconds, the preview command line,
 * the file chooser's result, the image-name filter and the note saying why a picture does not
 * load.
 */
#include "decoders/image_load.h"
#include "shell/config_form.h"
#include "shell/settings.h"
#include "state/options.h"
#include "tests/support/case_name.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// The six options in the order of the boxes.
int32_t* const optionFields[configBoxCount] = {&randPallete, &drawRandShape, &randEffect,
                                               &randView,    &fastChange,    &usePreset};

// Fixture for tests that touch the stored settings. usePreset is set to 0 before and after each
// test, so a value one test leaves in that global does not reach the next.
class ConfigFormTest : public testing::Test {
protected:
    void SetUp() override { usePreset = 0; }
    void TearDown() override { usePreset = 0; }
    ScopedSettingsFolder settings;
};

TEST_F(ConfigFormTest, BoxesInTheDialogsOrderWithTheirTexts)
{
    // Same index order as optionFields; EachBoxShowsItsOwnOption checks that order against
    // form.boxes.
    const char* expected[configBoxCount] = {"Random Palette Changes", "Draw Random Shapes", "Random Effects",
                                            "Random Views",           "Faster Changes",     "Use Presets"};
    for (int i = 0; i < configBoxCount; i++)
        EXPECT_STREQ(configBoxLabel(i), expected[i]);
    // Indices outside 0 to configBoxCount - 1, on either side, give an empty string rather than
    // failing.
    EXPECT_STREQ(configBoxLabel(-1), "");
    EXPECT_STREQ(configBoxLabel(configBoxCount), "");
}

// The settings app names each box as the dialog does.
TEST(ConfigFormLabels, TheSettingsAppShowsTheDialogsLabels)
{
    // The settings app's description file is read from the source tree. An empty read stops the
    // test here instead of failing once per box below.
    const std::string xml = readFile(TEST_SOURCE_DIR "/../dist/marbleflow.xml");
    ASSERT_FALSE(xml.empty());
    // Each label must appear as a whole _label attribute value, quotes included, so a label that
    // is only a prefix of another does not count.
    for (int i = 0; i < configBoxCount; i++)
        EXPECT_NE(xml.find(std::string("_label=\"") + configBoxLabel(i) + "\""), std::string::npos)
            << configBoxLabel(i);
}

// A fresh account, a garbled file and a path that is not UTF-8 all show
// "None" and the first four boxes.
TEST_F(ConfigFormTest, FreshOrUnreadableSettingsShowTheDefaults)
{
    const std::string file = settingsFilePath();
    // The null entry writes nothing, so the first pass runs with no settings file. The later
    // passes overwrite the file with each text.
    for (const char* text :
         {static_cast<const char*>(nullptr), "\x01\x02 no group at all\n", "[Marbleflow Screensaver]\nImage Path=\xff\xfe\n"}) {
        if (text) {
            // The settings folder may not exist yet, and std::ofstream does not create folders.
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            std::ofstream(file) << text;
        }
        // Zeroing the options first means a marked box can only come from the defaults that
        // loadSettings applies.
        for (int32_t* field : optionFields)
            *field = 0;
        loadSettings();
        const ConfigForm form = formFromSettings();
        EXPECT_EQ(form.path, "None");
        // The defaults: the four random options on, Faster Changes and Use Presets off.
        const bool expected[configBoxCount] = {true, true, true, true, false, false};
        for (int i = 0; i < configBoxCount; i++)
            EXPECT_EQ(form.boxes[i], expected[i]) << configBoxLabel(i) << (text ? text : " (no file)");
    }
}

TEST_F(ConfigFormTest, EachBoxShowsItsOwnOption)
{
    // One option is set to 1 and the rest to 0, so a box wired to the wrong option shows up as a
    // mark at another index. No loadSettings runs here: formFromSettings reflects the globals as
    // set.
    for (int box = 0; box < configBoxCount; box++) {
        for (int32_t* field : optionFields)
            *field = 0;
        *optionFields[box] = 1;
        const ConfigForm form = formFromSettings();
        for (int i = 0; i < configBoxCount; i++)
            EXPECT_EQ(form.boxes[i], i == box) << "option " << box << ", box " << i;
    }
}

// A box is marked when the engine takes its option as on: stored values other
// than 0 and 1 show as they act.
TEST_F(ConfigFormTest, StoredValuesOtherThanZeroAndOneShowAsTheyAct)
{
    // With 5 in every option, only the box whose field is fastChange is expected to be marked; the
    // other five stay unmarked for 5.
    for (int32_t* field : optionFields)
        *field = 5;
    ConfigForm form = formFromSettings();
    for (int i = 0; i < configBoxCount; i++)
        EXPECT_EQ(form.boxes[i], optionFields[i] == &fastChange) << configBoxLabel(i);
    for (int32_t* field : optionFields)
        *field = -1;
    form = formFromSettings();
    // With -1, Faster Changes (index 4) is still marked and Random Palette Changes is not, so both
    // 5 and -1 mark Faster Changes.
    EXPECT_TRUE(form.boxes[4]);
    EXPECT_FALSE(form.boxes[0]);
}

TEST_F(ConfigFormTest, OkStoresThePathAndTheBoxesAsZeroAndOne)
{
    ConfigForm form;
    // A path with non-ASCII UTF-8 letters and a space, which must come back from the file byte for
    // byte.
    form.path = "/home/me/Pictures/Ünïcode swirl.JPG";
    const bool boxes[configBoxCount] = {false, true, false, true, true, false};
    std::copy(boxes, boxes + configBoxCount, form.boxes);
    // fastChange is 7 but box 4 is true, so the stored value must come from the form and be
    // written as 1, not 7.
    fastChange = 7;
    const FormOutcome outcome = confirmForm(form);
    EXPECT_TRUE(outcome.close);
    EXPECT_EQ(outcome.message, "");

    // Overwriting the path and options before loadSettings proves the values checked below are
    // read from the file, not left over in memory.
    imagePath = "changed";
    for (int32_t* field : optionFields)
        *field = 9;
    loadSettings();
    EXPECT_EQ(imagePath, form.path);
    for (int i = 0; i < configBoxCount; i++)
        EXPECT_EQ(*optionFields[i], boxes[i] ? 1 : 0) << configBoxLabel(i);
}

// The frame-rate slider over passes a second, the delay in microseconds.
TEST_F(ConfigFormTest, FrameRateSliderAndTheStoredDelay)
{
    struct Case {
        int32_t delay;
        int rate;
    };
    // frameRateOf rounds one second over the delay to a whole rate held within 1 to 120. For
    // example, 1000000 / 17000 is about 58.8, giving 59; 1000 and 0 both show 120.
    for (const Case c : {Case{16667, 60}, Case{33333, 30}, Case{66667, 15}, Case{1000000, 1}, Case{8333, 120},
                         Case{1000, 120}, Case{17000, 59}, Case{0, 120}})
        EXPECT_EQ(frameRateOf(c.delay), c.rate) << c.delay;
    // Left where it stood, the stored delay stays as it was, to the microsecond.
    EXPECT_EQ(delayAfterSlider(59, 17000), 17000);
    // The stored 1000 also stays at 120, though 1000000 / 120 would give 8333; likewise 17000 at
    // 59 stays, though 1000000 / 59 would give 16949.
    EXPECT_EQ(delayAfterSlider(120, 1000), 1000);
    // A moved slider gives one second over the rate, rounded: 1000000 / 30 = 33333.3 gives 33333,
    // and 1000000 / 15 = 66666.7 gives 66667.
    EXPECT_EQ(delayAfterSlider(30, 16667), 33333);
    EXPECT_EQ(delayAfterSlider(15, 16667), 66667);
    EXPECT_EQ(delayAfterSlider(60, 33333), 16667);
    // Rates beyond the slider's ends are held to them: 0 acts as 1, a delay of 1000000, and 500
    // acts as 120, a delay of 8333.
    EXPECT_EQ(delayAfterSlider(0, 16667), 1000000);
    EXPECT_EQ(delayAfterSlider(500, 16667), 8333);

    // A fresh account shows 60; OK stores the delay, which reads back.
    loadSettings();
    ConfigForm form = formFromSettings();
    // 16667 is the default delay, shown as 60 frames a second.
    EXPECT_EQ(form.delay, 16667);
    form.delay = 33333;
    ASSERT_TRUE(confirmForm(form).close);
    // The delay is written as a plain decimal line in the settings file.
    EXPECT_NE(readFile(settingsFilePath()).find("\ndelay=33333\n"), std::string::npos);
    // Setting passDelay to 1 before loadSettings shows that 33333 comes from the file.
    passDelay = 1;
    loadSettings();
    EXPECT_EQ(passDelay, 33333);
    EXPECT_EQ(formFromSettings().delay, 33333);
}

// A stored delay the slider cannot stand for is the default; a file from
// before the slider has none, which is the default too.
TEST_F(ConfigFormTest, StoredDelayOutOfRangeOrMissingIsTheDefault)
{
    const std::string file = settingsFilePath();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // Empty means no delay line at all. 999 and 1000001 lie just outside the accepted range of
    // 1000 to 1000000, and a negative, a word and an empty value cannot be a delay. Each must give
    // the 16667 default.
    for (const char* delay : {"", "delay=999\n", "delay=1000001\n", "delay=-16667\n", "delay=fast\n", "delay=\n"}) {
        std::ofstream(file) << "[Marbleflow Screensaver]\nrandPallete=0\n" << delay;
        // 5000 is in range, so a passDelay left at 5000 would show loadSettings kept the old
        // value.
        passDelay = 5000;
        loadSettings();
        EXPECT_EQ(passDelay, 16667) << delay;
        // randPallete=0 from the same file still loads, so a bad delay does not discard the other
        // settings.
        EXPECT_EQ(randPallete, 0) << delay;
    }
    // Both ends of the range are accepted, and blanks around the number are ignored; atoi gives
    // the expected 20000 from " 20000 ".
    for (const char* delay : {"1000", "1000000", " 20000 "}) {
        std::ofstream(file) << "[Marbleflow Screensaver]\ndelay=" << delay << "\n";
        loadSettings();
        EXPECT_EQ(passDelay, std::atoi(delay)) << delay;
    }
}

// The live preview runs the display mode with the dialog's values, not the
// stored ones: every value on its command line.
TEST_F(ConfigFormTest, PreviewCommandLineCarriesEveryValue)
{
    ConfigForm form;
    form.path = "/home/me/my pictures/swirl.png";
    const bool boxes[configBoxCount] = {false, true, false, true, true, false};
    std::copy(boxes, boxes + configBoxCount, form.boxes);
    form.delay = 33333;
    const std::vector<std::string> expected = {
        "/usr/bin/marbleflow", "--window-id", "4194305", "--image", "/home/me/my pictures/swirl.png",
        "--no-random-palettes", "--shapes", "--no-random-effects", "--random-views", "--fast", "--no-presets",
        "--delay", "33333"};
    // 0x400001 is 4194305 in decimal, the form printed after --window-id. Each box becomes its
    // flag or the --no- form, in box order, and the path with its space stays one argument.
    EXPECT_EQ(previewArguments("/usr/bin/marbleflow", 0x400001, form), expected);
    form.path = "";
    // An empty path gives --no-image in place of --image and its value.
    const std::vector<std::string> none = previewArguments("/usr/bin/marbleflow", 0x400001, form);
    EXPECT_EQ(std::count(none.begin(), none.end(), "--no-image"), 1);
    EXPECT_EQ(std::count(none.begin(), none.end(), "--image"), 0);
}

TEST_F(ConfigFormTest, LongPathsAreStoredWhole)
{
    ConfigForm form = formFromSettings();
    // 5000 characters plus slash and extension, longer than Linux's 4096-byte PATH_MAX, must read
    // back unchanged.
    form.path = "/" + std::string(5000, 'x') + ".png";
    ASSERT_TRUE(confirmForm(form).close);
    loadSettings();
    EXPECT_EQ(imagePath, form.path);
}

// One pathProblem case; an empty result from pathProblem means the path can be stored.
struct PathCase {
    const char* name;
    std::string path;
    bool storable;
};

class PathProblemTest : public testing::TestWithParam<PathCase> {};

TEST_P(PathProblemTest, OnlyUtf8TextCanBeStored)
{
    EXPECT_EQ(pathProblem(GetParam().path).empty(), GetParam().storable);
}

// "None", empty and blank text are storable, and so is a 10000-byte path, so length alone is not
// refused. The zero-byte case builds a 12-byte std::string with its length given, since a C string
// would end at the zero byte.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathProblemTest,
    testing::Values(PathCase{"None", "None", true}, PathCase{"Empty", "", true}, PathCase{"Blank", " ", true},
                    PathCase{"Utf8Accent", "/tmp/caf\xc3\xa9.png", true},
                    PathCase{"Utf8Cjk", "/tmp/\xe6\x97\xa5\xe6\x9c\xac.gif", true},
                    PathCase{"VeryLong", std::string(10000, 'a'), true},
                    PathCase{"Latin1Accent", "/tmp/caf\xe9.png", false},
                    PathCase{"NoUtf8AtAll", "/tmp/\xff\xfe.bmp", false},
                    PathCase{"CutOffSequence", "/tmp/\xc3.png", false},
                    PathCase{"ZeroByte", std::string("/tmp/a\0b.png", 12), false}),
    CaseName());

TEST_F(ConfigFormTest, PathTheSettingsCannotKeepStoresNothing)
{
    // loadSettings on the fresh folder sets the defaults, among them randPallete = 1, which is
    // checked at the end.
    loadSettings();
    imagePath = "/old.png";
    ASSERT_TRUE(saveSettings());
    const std::string before = readFile(settingsFilePath());

    ConfigForm form = formFromSettings();
    form.path = "/tmp/caf\xe9.png";
    // Clearing a box as well checks that a refused form changes none of the globals, not only the
    // path.
    form.boxes[0] = false;
    const FormOutcome outcome = confirmForm(form);
    // The dialog stays open and the message names UTF-8; the file's bytes, imagePath and
    // randPallete all stay as they were.
    EXPECT_FALSE(outcome.close);
    EXPECT_NE(outcome.message.find("UTF-8"), std::string::npos) << outcome.message;
    EXPECT_EQ(readFile(settingsFilePath()), before);
    EXPECT_EQ(imagePath, "/old.png");
    EXPECT_EQ(randPallete, 1);
}

// Runs in a child process started by the test below: OK on the stored settings
// with a new path, under the file size limit the parent's shell set; the
// message goes to stderr, the outcome to the exit code. Disabled so that it
// never runs on its own.
TEST(ConfigFormChild, DISABLED_Confirm)
{
    // Runs only when the parent passes --gtest_also_run_disabled_tests. Exit code 3 marks a form
    // that did not close, and 0 one that did.
    loadSettings();
    ConfigForm form = formFromSettings();
    form.path = "/new.png";
    const FormOutcome outcome = confirmForm(form);
    std::fprintf(stderr, "%s\n", outcome.message.c_str());
    // std::exit ends the process here, so googletest's own exit status never replaces the one the
    // parent checks.
    std::exit(outcome.close ? 0 : 3);
}

TEST_F(ConfigFormTest, FailedSaveSaysWhyAndKeepsTheOldFile)
{
    imagePath = "/old.png";
    // The old file is written before the child starts; the child, under a zero file-size limit,
    // must leave it byte for byte.
    ASSERT_TRUE(saveSettings());
    const std::string before = readFile(settingsFilePath());
    const TempDir out;

    // A full disk: every write fails. The message comes through a pipe, which
    // the size limit does not stop.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    // trap '' XFSZ ignores SIGXFSZ, so a write over the limit fails with an error instead of
    // killing the child, and ulimit -f 0 makes every write to a file exceed the limit. exec runs
    // the test binary under those limits.
    const std::string child = "sh -c \"trap '' XFSZ; ulimit -f 0; exec '" + self +
                              "' --gtest_also_run_disabled_tests --gtest_filter=ConfigFormChild.DISABLED_Confirm\"";
    // The child's stderr goes into the pipe and its stdout to /dev/null. Its exit status is echoed
    // on descriptor 3 into a file, because a pipeline's status is cat's. The outer shell then
    // exits with that saved status, expected to be 3.
    EXPECT_EQ(runCommand("{ " + child + " 2>&1 >/dev/null; echo $? >&3; } 3>'" + out.file("status") + "' | cat >'" +
                         out.file("stderr") + "'; exit $(cat '" + out.file("status") + "')"),
              3);
    const std::string errors = readFile(out.file("stderr"));
    // Only the fixed start of the message is matched, up to the opening parenthesis before the
    // reason.
    EXPECT_NE(errors.find("The settings could not be saved ("), std::string::npos) << errors;
    EXPECT_EQ(readFile(settingsFilePath()), before);
}

TEST_F(ConfigFormTest, SettingsFolderThatCannotBeMadeIsReported)
{
    // A regular file with the settings folder's own name stops that folder from being created.
    const std::string blocker = std::filesystem::path(settingsFilePath()).parent_path().string();
    std::filesystem::create_directories(std::filesystem::path(blocker).parent_path());
    std::ofstream(blocker) << "a file where the folder should be";
    const FormOutcome outcome = confirmForm(formFromSettings());
    EXPECT_FALSE(outcome.close);
    // The message must name the folder that could not be made, by its full path.
    EXPECT_NE(outcome.message.find(blocker), std::string::npos) << outcome.message;
}

// One chooser case: the path field before, the chooser's result, the field expected after, and
// whether a message is expected.
struct ChooserCase {
    const char* name;
    const char* before;
    const char* chosen;  // null: cancelled
    const char* after;
    bool message;
};

class ChosenFileTest : public testing::TestWithParam<ChooserCase> {};

TEST_P(ChosenFileTest, PathFieldAfterTheChooser)
{
    const ChooserCase& c = GetParam();
    // The message starts non-empty, so a case expecting none also checks that takeChosenFile
    // clears it.
    std::string message = "left over";
    EXPECT_EQ(takeChosenFile(c.before, c.chosen, message), c.after);
    EXPECT_EQ(!message.empty(), c.message) << message;
}

// Cancelling keeps the field even when it is empty; a chosen name that is not UTF-8 keeps the old
// path and sets a message.
INSTANTIATE_TEST_SUITE_P(
    Choices, ChosenFileTest,
    testing::Values(ChooserCase{"chosen", "None", "/home/me/a.png", "/home/me/a.png", false},
                    ChooserCase{"cancelled", "/home/me/old.png", nullptr, "/home/me/old.png", false},
                    ChooserCase{"cancelledOnEmpty", "", nullptr, "", false},
                    ChooserCase{"chosenWithBlanks", "None", "/home/me/my picture.gif", "/home/me/my picture.gif",
                                false},
                    ChooserCase{"notUtf8", "/home/me/old.png", "/home/me/caf\xe9.png", "/home/me/old.png", true}),
    CaseName());

struct FilterCase {
    const char* name;
    const char* file;
    bool matches;
};

class ImageFilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(ImageFilterTest, FiveFormatsInAnyCase)
{
    EXPECT_EQ(isImageFileName(GetParam().file), GetParam().matches) << GetParam().file;
}

// Only the last extension counts, in any letter case: archive.tar.gif matches and a.png.txt does
// not. The name .png matches with no base, while png and apng do not, having no dot before the
// extension.
INSTANTIATE_TEST_SUITE_P(
    Names, ImageFilterTest,
    testing::Values(FilterCase{"Png", "a.png", true}, FilterCase{"Bmp", "a.bmp", true},
                    FilterCase{"Jpg", "a.jpg", true}, FilterCase{"Gif", "a.gif", true},
                    FilterCase{"Pcx", "a.pcx", true}, FilterCase{"CapitalJpg", "DSC0001.JPG", true},
                    FilterCase{"MixedCasePng", "x.PnG", true}, FilterCase{"GifLastOfTwo", "archive.tar.gif", true},
                    FilterCase{"OnlyTheExtension", ".png", true}, FilterCase{"Jpeg", "a.jpeg", true},
                    FilterCase{"Jpe", "a.jpe", true}, FilterCase{"CapitalJpeg", "IMG_0001.JPEG", true},
                    FilterCase{"MixedCaseJpe", "x.JpE", true}, FilterCase{"JpegThenTxt", "a.jpeg.txt", false},
                    FilterCase{"PngThenTxt", "a.png.txt", false}, FilterCase{"PngWithoutDot", "apng", false},
                    FilterCase{"CutExtension", "a.pn", false}, FilterCase{"Empty", "", false},
                    FilterCase{"Tif", "a.tif", false}, FilterCase{"BareWord", "png", false}),
    CaseName());

// What the chooser offers, a loader takes.
TEST(ImageFilter, EveryExtensionItOffersHasALoader)
{
    // Every extension the filter accepts, jpeg and jpe included, must also give a non-empty format
    // name, so no file the chooser offers lacks a loader.
    for (const char* name : {"a.png", "a.bmp", "a.jpg", "a.jpeg", "a.jpe", "a.gif", "a.pcx"}) {
        EXPECT_TRUE(isImageFileName(name)) << name;
        EXPECT_STRNE(imageFormatName(name), "") << name;
    }
}

// The note under the path: why the picture typed or chosen does not load;
// nothing for one that loads or for no path at all.
TEST(PictureRefusalTest, SaysWhyAPictureDoesNotLoad)
{
    TempDir dir;
    // ImageMagick's convert makes a real 2x2 white JPEG so that one case loads; broken.png has the
    // PNG extension but text contents.
    ASSERT_EQ(runCommand("convert -size 2x2 xc:white '" + dir.file("white.jpeg") + "'"), 0);
    std::ofstream(dir.file("broken.png")) << "not a picture";
    EXPECT_EQ(pictureRefusal(""), "");
    EXPECT_EQ(pictureRefusal(dir.file("white.jpeg")), "");
    EXPECT_EQ(pictureRefusal(dir.file("missing.gif")), "This picture does not load: cannot open the file.");
    EXPECT_EQ(pictureRefusal(dir.file("broken.png")), "This picture does not load: PNG: not a PNG file.");
    // "None" is checked as a file name here and refused for lacking an extension; only the empty
    // path gives no note.
    EXPECT_EQ(pictureRefusal("None"), "This picture does not load: no extension to choose a loader by.");
}

TEST(ImageFilter, NameAsTheDialogShowsIt)
{
    // The filter's name lists the same seven patterns that isImageFileName accepts.
    EXPECT_STREQ(imageFilterName, "Image (*.png,*.bmp,*.jpg,*.jpeg,*.jpe,*.gif,*.pcx)");
}

}  // namespace
