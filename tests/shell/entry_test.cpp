#include "shell/entry.h"

#include <gtest/gtest.h>

namespace {

struct EntryCase {
    const char* line;
    char mode;
    bool hasParent;
    uint32_t parent;
};

class CommandLineTest : public testing::TestWithParam<EntryCase> {};

TEST_P(CommandLineTest, Parses)
{
    const EntryCase& c = GetParam();
    const CommandLine parsed = parseCommandLine(c.line);
    EXPECT_EQ(parsed.mode, c.mode);
    EXPECT_EQ(parsed.hasParent, c.hasParent);
    EXPECT_EQ(parsed.parentWindow, c.parent);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineTest,
    testing::Values(EntryCase{"/s", 's', false, 0}, EntryCase{"-S", 's', false, 0}, EntryCase{"s", 's', false, 0},
                    EntryCase{"/S", 's', false, 0}, EntryCase{"/c:1234", 'c', true, 1234},
                    EntryCase{"/c 1234", 'c', true, 1234}, EntryCase{"/p 5678", 'p', true, 5678},
                    EntryCase{"/cx1234", 'c', false, 0},          // no separator: the active window
                    EntryCase{"/c:", 'c', true, 0},               // separator, no number
                    EntryCase{"/p:abc", 'p', true, 0},            // not a number
                    EntryCase{"/p: 42x", 'p', true, 42},          // atoi: blanks, then leading digits
                    EntryCase{"/p:-5", 'p', true, 0},             // no window has a negative id
                    EntryCase{"/p:4294967295", 'p', true, 4294967295u},
                    EntryCase{"/p:4294967296", 'p', true, 0},     // past 32 bits
                    EntryCase{"/p:99999999999999999999999", 'p', true, 0},
                    EntryCase{" /s", ' ', false, 0},              // a leading blank is no mode
                    EntryCase{"", 0, false, 0}, EntryCase{"/", 0, false, 0}, EntryCase{"--s", '-', false, 0},
                    EntryCase{"A", 'a', false, 0}));

}  // namespace
