// The focus rule of the full-screen run: what the X server says about the focus
// on our window, and whether that is a lost screen.
#include "platform/focus.h"

#include <gtest/gtest.h>

namespace {

struct FocusCase {
    const char* what;
    FocusChange change;
    bool hadFocus;
    bool holdingGrab;
    bool lost;
};

class FocusRuleTest : public testing::TestWithParam<FocusCase> {};

TEST_P(FocusRuleTest, SwitchOutOrNot)
{
    const FocusCase& c = GetParam();
    EXPECT_EQ(losesTheScreen(c.change, c.hadFocus, c.holdingGrab), c.lost) << c.what;
}

constexpr bool out = true, in = false, within = true, away = false;

INSTANTIATE_TEST_SUITE_P(
    Cases, FocusRuleTest,
    testing::Values(
        // Xwayland: the compositor resets the X focus right after we map and grab.
        FocusCase{"focus reset under our grab", {out, FocusMode::whileGrabbed, away}, true, true, false},
        FocusCase{"focus reset under our grab, focus never seen", {out, FocusMode::whileGrabbed, away}, false, true,
                  false},
        FocusCase{"focus moved under another's grab", {out, FocusMode::whileGrabbed, away}, true, false, true},
        FocusCase{"focus moved under another's grab, never ours", {out, FocusMode::whileGrabbed, away}, false, false,
                  false},
        FocusCase{"another client grabs the keyboard", {out, FocusMode::grab, away}, true, false, true},
        FocusCase{"another client grabs, our grab gone", {out, FocusMode::grab, away}, true, true, true},
        FocusCase{"our grab ended without us", {out, FocusMode::ungrab, away}, true, true, true},
        FocusCase{"an ungrab while we hold none", {out, FocusMode::ungrab, away}, true, false, false},
        FocusCase{"focus given away, no grab", {out, FocusMode::normal, away}, true, false, true},
        FocusCase{"focus leaves a window that never had it", {out, FocusMode::normal, away}, false, false, false},
        FocusCase{"focus to a child of ours", {out, FocusMode::normal, within}, true, false, false},
        FocusCase{"focus to a child of ours under our grab", {out, FocusMode::whileGrabbed, within}, true, true,
                  false},
        FocusCase{"focus comes back", {in, FocusMode::normal, away}, true, false, false},
        FocusCase{"focus comes back with a grab", {in, FocusMode::grab, away}, false, true, false},
        FocusCase{"focus comes back after an ungrab", {in, FocusMode::ungrab, away}, true, true, false}));

}  // namespace
