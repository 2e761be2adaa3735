/*
 * Checks two entry-point helpers against tables of command lines: parseCommandLine, for the mode
 * letter and optional parent window it pulls out, and modeHint, for the one-line message it gives
 * when no usable mode is present. Each EntryCase row is run by the parameterised Parses test.
 * ModeHintTest loops over its own table, checking the start of each hint and the text every hint
 * must hold.
 */
#include "shell/entry.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

namespace {

struct EntryCase {
    const char* name;
    const char* line;
    // Expected mode, lowercased: "/S", "-S" and "S" all give 's'. The first character after at
    // most one '/' or '-' is taken as it stands, so "--s" gives '-' and " /s" gives ' '; an empty
    // line or "/" alone gives 0.
    char mode;
    // True whenever ':' or a blank follows the mode letter, even with no number after it ("/c:"
    // gives true with parent 0); any other character, as in "/cx1234", gives false.
    bool hasParent;
    // Expected 0 for a negative, non-numeric or over-32-bit value: 4294967295 is kept, but
    // 4294967296 gives 0.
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
    testing::Values(EntryCase{"SlashS", "/s", 's', false, 0}, EntryCase{"DashCapitalS", "-S", 's', false, 0},
                    EntryCase{"BareS", "s", 's', false, 0}, EntryCase{"SlashCapitalS", "/S", 's', false, 0},
                    EntryCase{"ConfigureColonWindow", "/c:1234", 'c', true, 1234},
                    EntryCase{"ConfigureBlankWindow", "/c 1234", 'c', true, 1234},
                    EntryCase{"PreviewBlankWindow", "/p 5678", 'p', true, 5678},
                    // no separator: the active window
                    EntryCase{"ConfigureNoSeparator", "/cx1234", 'c', false, 0},
                    EntryCase{"ConfigureNoNumber", "/c:", 'c', true, 0},
                    EntryCase{"PreviewNotANumber", "/p:abc", 'p', true, 0},
                    // atoi: blanks, then leading digits
                    EntryCase{"PreviewBlanksThenDigits", "/p: 42x", 'p', true, 42},
                    // no window has a negative id
                    EntryCase{"PreviewNegative", "/p:-5", 'p', true, 0},
                    EntryCase{"PreviewLargest32Bits", "/p:4294967295", 'p', true, 4294967295u},
                    EntryCase{"PreviewPast32Bits", "/p:4294967296", 'p', true, 0},
                    EntryCase{"PreviewFarPast32Bits", "/p:99999999999999999999999", 'p', true, 0},
                    // a leading blank is no mode
                    EntryCase{"LeadingBlank", " /s", ' ', false, 0}, EntryCase{"Empty", "", 0, false, 0},
                    EntryCase{"SlashAlone", "/", 0, false, 0}, EntryCase{"DoubleDash", "--s", '-', false, 0},
                    EntryCase{"CapitalA", "A", 'a', false, 0}),
    CaseName());

// A line without a mode gets one line naming the modes and --help; a mode gets none.
TEST(ModeHintTest, NamesTheModesAndHelp)
{
    const struct {
        const char* line;
        const char* opening;  // "" for no hint
    } cases[] = {
        {"", "marbleflow: no mode given; "},
        {"/", "marbleflow: no mode given; "},
        {"/x", "marbleflow: unknown mode \"/x\"; "},
        {" /s", "marbleflow: unknown mode \" /s\"; "},
        {"-H", "marbleflow: unknown mode \"-H\"; "},
        {"x\ny", "marbleflow: unknown mode \"x?y\"; "},
        {"/s", ""}, {"-C:12", ""}, {"p 5", ""}, {"a", ""},
    };
    for (const auto& c : cases) {
        const std::string hint = modeHint(c.line);
        // substr clamps at the hint's end, so a hint shorter than the expected opening fails here
        // instead of throwing.
        EXPECT_EQ(hint.substr(0, std::string(c.opening).size()), c.opening) << c.line;
        // An empty opening marks a line with a valid mode, whose hint must be wholly empty.
        if (!*c.opening) {
            EXPECT_EQ(hint, "") << c.line;
            continue;
        }
        EXPECT_NE(hint.find("/s (full screen), /c (settings), /p WINDOW (preview), /a (password)"), std::string::npos);
        EXPECT_NE(hint.find("--help lists the rest"), std::string::npos);
        // The hint is one line: a newline in the input shows as '?', as the "x\ny" row expects.
        EXPECT_EQ(hint.find('\n'), std::string::npos);
    }
}

}  // namespace
