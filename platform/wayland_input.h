// What a run makes of Wayland input: which keys are modifiers alone, and how
// far the pointer moved. Plain rules, so they can be tested without a compositor.
#pragma once

#include <cstdint>

// Whether the key with the evdev code `code` (as wl_keyboard.key reports it)
// is a modifier on a standard keymap, as X11 counts them: Shift, Control,
// Alt, AltGr, the logo keys, Caps Lock and Num Lock. Pure.
bool isModifierKeyCode(uint32_t code);

// 1 for the left Shift key, 2 for the right one, 0 for any other key. Pure.
int shiftKeyOf(uint32_t code);

// The whole pixels from `from` to `to` (surface coordinates), towards zero:
// a move of less than a pixel either way is 0, so the pointer settling where
// it entered ends nothing. Pure.
int pixelsMoved(double from, double to);

// The bit of mouse_b for the evdev button `code` (as wl_pointer.button reports
// it): 1 left, 2 right, 4 middle, as the library numbers them; another button
// one of the bits above. Never 0. Pure.
int buttonBitOf(uint32_t code);
