// The platform's display where there is none: the failure and its reason.
#include "platform/platform.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(DisplayOpen, FailsWithAReasonWithoutADisplay)
{
    const char* saved = std::getenv("DISPLAY");
    const std::string display = saved ? saved : "";
    unsetenv("DISPLAY");
    std::string failure;
    EXPECT_FALSE(openDisplay(640, 480, failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(failure.find('\n'), std::string::npos);
    EXPECT_EQ(screen, nullptr);
    if (saved)
        setenv("DISPLAY", display.c_str(), 1);
}

}  // namespace
