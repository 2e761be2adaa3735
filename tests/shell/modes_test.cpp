// The modes that need a display, run without one, or asked for a back end
// they cannot have: a one-line message and a non-zero exit, at once.
#include "tests/support/case_name.h"
#include "tests/support/screensaver.h"

#include <filesystem>

namespace {

// One parameter row: `name` becomes the test's suffix through CaseName, and `arguments` is the
// whole command line handed to the program.
struct ModeCase {
    const char* name;
    const char* arguments;
};

// Each instance gets its own empty home, so the final check can tell whether this run alone
// created anything there.
class NoDisplayTest : public testing::TestWithParam<ModeCase> {
protected:
    TempDir home;
};

TEST_P(NoDisplayTest, OneLineAndFailure)
{
    // The empty third argument is the display, so the mode starts with no X display at all.
    const BackgroundRun run(home, "run", "", GetParam().arguments);
    // Every mode in this table must fail with 255, including the preview given no window id.
    EXPECT_EQ(run.exitStatus(20), 255);
    const std::string errors = run.errors();
    ASSERT_FALSE(errors.empty());
    // The first newline must be the last character, so the message is exactly one line: "x\n"
    // passes (1 == 1), while "a\nb\n" fails (1 != 3).
    EXPECT_EQ(errors.find('\n'), errors.size() - 1) << errors;
    // A mode that gives up must not have created the Quorvane settings folder in its home.
    EXPECT_FALSE(std::filesystem::exists(home.file("Quorvane"))) << "nothing is stored";
}

// Both argument spellings are covered, slash with a separate id and dash or colon forms, with and
// without a window id.
INSTANTIATE_TEST_SUITE_P(Modes, NoDisplayTest,
                         testing::Values(ModeCase{"Configure", "/c"}, ModeCase{"ConfigureWithWindow", "-C:1234"},
                                         ModeCase{"Password", "/a"}, ModeCase{"PasswordWithWindow", "a 99"},
                                         ModeCase{"PreviewWithWindow", "/p 5678"},
                                         ModeCase{"PreviewWithoutWindow", "/p"}),
                         CaseName());

// MARBLEFLOW_BACKEND and the compositor named, with no X display: what each
// mode says when the back end it needs cannot be had, with its exit code.
struct BackendCase {
    // `setUp` is shell text run before the program, `status` the expected exit code, and `message`
    // the text that must follow "marbleflow: " on the single error line.
    const char* name;
    const char* setUp;
    const char* arguments;
    int status;
    const char* message;
};

class UnavailableBackendTest : public testing::TestWithParam<BackendCase> {
protected:
    TempDir home;
};

TEST_P(UnavailableBackendTest, SaysWhyWithTheModesExitCode)
{
    // The fifth argument carries the exports, so the program sees the chosen back end without a
    // display.
    const BackgroundRun run(home, "run", "", GetParam().arguments, GetParam().setUp);
    // The code depends on the mode: the table expects 255 for /s and /p but 2 for --root,
    // --background, --window and --window-id.
    EXPECT_EQ(run.exitStatus(20), GetParam().status);
    // The whole error output is compared, so any extra line or a missing newline fails the case.
    EXPECT_EQ(run.errors(), std::string("marbleflow: ") + GetParam().message + "\n");
}

// Shared by the three cases that ask for Wayland while WAYLAND_DISPLAY is unset.
constexpr const char* noCompositor = "MARBLEFLOW_BACKEND=wayland: no Wayland compositor (WAYLAND_DISPLAY is not set)";

INSTANTIATE_TEST_SUITE_P(
    Backends, UnavailableBackendTest,
    testing::Values(
        BackendCase{"WaylandFullScreen", "export MARBLEFLOW_BACKEND=wayland", "/s", 255, noCompositor},
        BackendCase{"WaylandRoot", "export MARBLEFLOW_BACKEND=wayland", "--root", 2, noCompositor},
        BackendCase{"WaylandBackground", "export MARBLEFLOW_BACKEND=wayland", "--background", 2, noCompositor},
        BackendCase{"WaylandMissingCompositor", "export MARBLEFLOW_BACKEND=wayland WAYLAND_DISPLAY=nowhere-0",
                    "--background", 2,
                    "MARBLEFLOW_BACKEND=wayland: cannot connect to the Wayland compositor \"nowhere-0\""},
        BackendCase{"WaylandOwnWindow", "export MARBLEFLOW_BACKEND=wayland", "--window", 2,
                    "MARBLEFLOW_BACKEND=wayland: a window of its own needs X11 (try --root)"},
        BackendCase{"WaylandGivenWindow", "export MARBLEFLOW_BACKEND=wayland", "--window-id 0x400001", 2,
                    "MARBLEFLOW_BACKEND=wayland: a window given by its X id needs X11"},
        BackendCase{"WaylandPreview", "export MARBLEFLOW_BACKEND=wayland", "/p 5678", 255,
                    "MARBLEFLOW_BACKEND=wayland: the preview pane lives in an X window and needs X11"},
        BackendCase{"UnknownBackend", "export MARBLEFLOW_BACKEND=gnome", "/s", 255,
                    "MARBLEFLOW_BACKEND must be x11 or wayland, not \"gnome\""},
        BackendCase{"UnknownBackendDisplayMode", "export MARBLEFLOW_BACKEND=gnome", "--background", 2,
                    "MARBLEFLOW_BACKEND must be x11 or wayland, not \"gnome\""},
        // Left to choose, a compositor that is not there leaves the X11 path.
        BackendCase{"NamedCompositorGone", "export WAYLAND_DISPLAY=nowhere-0", "/s", 255,
                    "no X display (DISPLAY is not set)"}),
    CaseName());

}  // namespace
