// The choice of a display back end and what Wayland input means, without a
// compositor.
#include "platform/backend.h"
#include "platform/wayland_input.h"

#include <gtest/gtest.h>

namespace {

TEST(BackendTest, WhatTheEnvironmentAsksFor)
{
    struct Case {
        const char* value;
        BackendWish wish;
    };
    // Null and empty both mean automatic. Only exact lowercase names are accepted, so a capital
    // letter or a trailing space makes the value invalid.
    const Case cases[] = {
        {nullptr, BackendWish::automatic}, {"", BackendWish::automatic},  {"x11", BackendWish::x11},
        {"wayland", BackendWish::wayland}, {"X11", BackendWish::invalid}, {"wayland ", BackendWish::invalid},
        {"gnome", BackendWish::invalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readBackendWish(c.value), c.wish) << (c.value ? c.value : "(unset)");
    // The reason names the variable and quotes the rejected value.
    EXPECT_EQ(invalidBackendReason("gnome"), "MARBLEFLOW_BACKEND must be x11 or wayland, not \"gnome\"");
}

TEST(BackendTest, ACompositorIsNamedBySocketOrDisplay)
{
    // Either argument set and non-empty is enough. An empty string counts as unset, just like
    // null.
    EXPECT_FALSE(waylandNamed(nullptr, nullptr));
    EXPECT_FALSE(waylandNamed("", ""));
    EXPECT_TRUE(waylandNamed("wayland-1", nullptr));
    EXPECT_TRUE(waylandNamed(nullptr, "5"));
    EXPECT_TRUE(waylandNamed("", "5"));
}

TEST(WaylandInputTest, ModifiersAloneAreNoKeyPress)
{
    struct Case {
        const char* name;
        uint32_t code;  // evdev
        bool modifier;
        int shift;
    };
    // Codes are evdev key codes. shiftKeyOf gives 1 for left Shift, 2 for right Shift and 0 for
    // everything else. Caps Lock and Num Lock count as modifiers, but Scroll Lock does not.
    const Case cases[] = {
        {"left Shift", 42, true, 1},   {"right Shift", 54, true, 2},  {"left Control", 29, true, 0},
        {"right Control", 97, true, 0}, {"left Alt", 56, true, 0},    {"AltGr", 100, true, 0},
        {"left logo", 125, true, 0},    {"right logo", 126, true, 0}, {"Caps Lock", 58, true, 0},
        {"Num Lock", 69, true, 0},      {"Escape", 1, false, 0},      {"A", 30, false, 0},
        {"space", 57, false, 0},        {"Scroll Lock", 70, false, 0}, {"F1", 59, false, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isModifierKeyCode(c.code), c.modifier) << c.name;
        EXPECT_EQ(shiftKeyOf(c.code), c.shift) << c.name;
    }
}

TEST(WaylandInputTest, APixelOfMovementEitherWay)
{
    // The result is the difference truncated toward zero. A change of 0.8 or -0.9 gives 0, -1.1
    // gives -1 and 300.75 gives 300.
    EXPECT_EQ(pixelsMoved(100.0, 100.0), 0);
    EXPECT_EQ(pixelsMoved(100.5, 101.3), 0);
    EXPECT_EQ(pixelsMoved(100.5, 99.6), 0);
    EXPECT_EQ(pixelsMoved(100.0, 101.0), 1);
    EXPECT_EQ(pixelsMoved(100.0, 98.9), -1);
    EXPECT_EQ(pixelsMoved(0.0, 300.75), 300);
}

TEST(WaylandInputTest, EveryButtonHasABit)
{
    EXPECT_EQ(buttonBitOf(0x110), 1);  // left
    EXPECT_EQ(buttonBitOf(0x111), 2);  // right
    EXPECT_EQ(buttonBitOf(0x112), 4);  // middle
    EXPECT_EQ(buttonBitOf(0x113), 8);  // side
    // Codes beyond the four named buttons, including 0 and the largest value, still map to some
    // non-zero bit.
    EXPECT_NE(buttonBitOf(0x11f), 0);
    EXPECT_NE(buttonBitOf(0), 0);
    EXPECT_NE(buttonBitOf(0xffffffffu), 0);
}

}  // namespace
