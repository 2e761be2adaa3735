// The focus rule of the full-screen run: what the X server says about the focus
// on our window, and whether that is a lost screen.
#include "platform/focus.h"
#include "tests/support/case_name.h"

#include <gtest/gtest.h>

namespace {

// hadFocus and holdingGrab are the window's state before the change. lost is the expected answer
// from losesTheScreen.
struct FocusCase {
    const char* name;
    FocusChange change;
    bool hadFocus;
    bool holdingGrab;
    bool lost;
};

class FocusRuleTest : public testing::TestWithParam<FocusCase> {};

TEST_P(FocusRuleTest, SwitchOutOrNot)
{
    const FocusCase& c = GetParam();
    EXPECT_EQ(losesTheScreen(c.change, c.hadFocus, c.holdingGrab), c.lost);
}

// These names only label the positions of the FocusChange braces: direction first, then mode, then
// whether the focus stays within the window. out and within share the value true, and in and away
// share false.
constexpr bool out = true, in = false, within = true, away = false;

// In these cases the screen is lost only when the focus goes out and away from a window that had
// it. With whileGrabbed that happens only when we hold no grab, and with ungrab only when we do.
// With grab or normal it always happens.
INSTANTIATE_TEST_SUITE_P(
    Cases, FocusRuleTest,
    testing::Values(
        // Xwayland: the compositor resets the X focus right after we map and grab.
        FocusCase{"ResetUnderOurGrab", {out, FocusMode::whileGrabbed, away}, true, true, false},
        FocusCase{"ResetUnderOurGrabFocusNeverSeen", {out, FocusMode::whileGrabbed, away}, false, true, false},
        FocusCase{"MovedUnderAnothersGrab", {out, FocusMode::whileGrabbed, away}, true, false, true},
        FocusCase{"MovedUnderAnothersGrabNeverOurs", {out, FocusMode::whileGrabbed, away}, false, false, false},
        FocusCase{"AnotherClientGrabsTheKeyboard", {out, FocusMode::grab, away}, true, false, true},
        FocusCase{"AnotherClientGrabsOurGrabGone", {out, FocusMode::grab, away}, true, true, true},
        FocusCase{"OurGrabEndedWithoutUs", {out, FocusMode::ungrab, away}, true, true, true},
        FocusCase{"UngrabWhileWeHoldNone", {out, FocusMode::ungrab, away}, true, false, false},
        FocusCase{"GivenAwayNoGrab", {out, FocusMode::normal, away}, true, false, true},
        FocusCase{"LeavesAWindowThatNeverHadIt", {out, FocusMode::normal, away}, false, false, false},
        FocusCase{"ToAChildOfOurs", {out, FocusMode::normal, within}, true, false, false},
        FocusCase{"ToAChildOfOursUnderOurGrab", {out, FocusMode::whileGrabbed, within}, true, true, false},
        FocusCase{"ComesBack", {in, FocusMode::normal, away}, true, false, false},
        FocusCase{"ComesBackWithAGrab", {in, FocusMode::grab, away}, false, true, false},
        FocusCase{"ComesBackAfterAnUngrab", {in, FocusMode::ungrab, away}, true, true, false}),
    CaseName());

}  // namespace
