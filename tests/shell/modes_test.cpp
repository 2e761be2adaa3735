// The modes that need a display, run without one: a one-line message and a
// non-zero exit, at once.
#include "tests/support/case_name.h"
#include "tests/support/screensaver.h"

#include <filesystem>

namespace {

struct ModeCase {
    const char* name;
    const char* arguments;
};

class NoDisplayTest : public testing::TestWithParam<ModeCase> {
protected:
    TempDir home;
};

TEST_P(NoDisplayTest, OneLineAndFailure)
{
    const BackgroundRun run(home, "run", "", GetParam().arguments);
    EXPECT_EQ(run.exitStatus(20), 255);
    const std::string errors = run.errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_FALSE(std::filesystem::exists(home.file("Quorvane"))) << "nothing is stored";
}

INSTANTIATE_TEST_SUITE_P(Modes, NoDisplayTest,
                         testing::Values(ModeCase{"Configure", "/c"}, ModeCase{"ConfigureWithWindow", "-C:1234"},
                                         ModeCase{"Password", "/a"}, ModeCase{"PasswordWithWindow", "a 99"},
                                         ModeCase{"PreviewWithWindow", "/p 5678"},
                                         ModeCase{"PreviewWithoutWindow", "/p"}),
                         CaseName());

}  // namespace
