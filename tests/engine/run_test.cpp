// The screensaver run as a program where no display is needed: the command line
// and the failure without a display.
#include "engine/run.h"
#include "tests/support/case_name.h"
#include "tests/support/screensaver.h"

#include <filesystem>

namespace {

TEST_F(ScreensaverTest, WithoutADisplayTheRunFailsWithAMessage)
{
    EXPECT_EQ(runNow("/s"), 255);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_TRUE(std::filesystem::exists(home.file("Marbleflow Screensaver.lock")));
}

TEST_F(ScreensaverTest, LockFallsBackToTheTemporaryFolder)
{
    ASSERT_EQ(runCommand(environment() + "id -u >uid; env -u XDG_RUNTIME_DIR -u DISPLAY TMPDIR='" + home.path() +
                         "' '" SCREENSAVER "' /s 2>/dev/null"),
              255);
    const std::optional<long> uid = readNumberFile(home.file("uid"), 0, 0, 0xffffffffL);
    ASSERT_TRUE(uid);
    EXPECT_TRUE(std::filesystem::exists(home.file("Marbleflow Screensaver-" + std::to_string(*uid) + ".lock")));
}

struct CommandCase {
    const char* name;
    const char* arguments;
    int status;
};

class CommandLineModesTest : public ScreensaverTest, public testing::WithParamInterface<CommandCase> {};

// Without a display the full-screen run fails with 255, which tells it was
// chosen; a line that chooses nothing ends with 0 and one line of help.
TEST_P(CommandLineModesTest, ExitStatus)
{
    EXPECT_EQ(runNow(GetParam().arguments), GetParam().status) << GetParam().arguments;
    if (GetParam().status == 0) {
        EXPECT_NE(errors.find("; the modes are /s (full screen)"), std::string::npos) << errors;
        EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, CommandLineModesTest,
                         testing::Values(CommandCase{"Empty", "", 0}, CommandCase{"UnknownMode", "/x", 0},
                                         CommandCase{"LeadingBlank", "' /s'", 0},
                                         CommandCase{"SlashAlone", "/", 0},
                                         CommandCase{"TwoEmptyArguments", "'' ''", 0},
                                         CommandCase{"SlashS", "/s", 255}, CommandCase{"DashCapitalS", "-S", 255},
                                         CommandCase{"BareS", "s", 255},
                                         CommandCase{"SlashSWithWindow", "/s:1234", 255}),
                         CaseName());

// Why a run's picture does not show is told once, whatever the reloads, and
// never for a fresh account's "None", which names no picture.
TEST(RefusedPictureTest, ToldOnceAndNeverForNone)
{
    testing::internal::CaptureStderr();
    reportRefusedPicture("None", "no extension to choose a loader by");
    reportRefusedPicture("my photo.jpeg", "JPEG: not a JPEG file");
    reportRefusedPicture("my photo.jpeg", "JPEG: not a JPEG file");
    reportRefusedPicture("other.png", "cannot open the file");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "marbleflow: cannot show the picture \"my photo.jpeg\": JPEG: not a JPEG file\n");
}

}  // namespace
