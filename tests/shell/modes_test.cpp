// The modes that need a display, run without one: a one-line message and a
// non-zero exit, at once.
#include "tests/support/screensaver.h"

#include <filesystem>

namespace {

class NoDisplayTest : public testing::TestWithParam<const char*> {
protected:
    TempDir home;
};

TEST_P(NoDisplayTest, OneLineAndFailure)
{
    const BackgroundRun run(home, "run", "", GetParam());
    EXPECT_EQ(run.exitStatus(20), 255);
    const std::string errors = run.errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    EXPECT_FALSE(std::filesystem::exists(home.file("Quorvane"))) << "nothing is stored";
}

INSTANTIATE_TEST_SUITE_P(Modes, NoDisplayTest, testing::Values("/c", "-C:1234", "/a", "a 99", "/p 5678", "/p"));

}  // namespace
