// The rules of Wayland input for a run.
#include "platform/wayland_input.h"

#include <initializer_list>

namespace {

// The evdev codes (linux/input-event-codes.h), named here so that no kernel
// header is needed for a handful of numbers.
constexpr uint32_t keyLeftCtrl = 29, keyLeftShift = 42, keyRightShift = 54, keyLeftAlt = 56, keyCapsLock = 58,
                   keyNumLock = 69, keyRightCtrl = 97, keyRightAlt = 100, keyLeftMeta = 125, keyRightMeta = 126;
constexpr uint32_t buttonLeft = 0x110, buttonRight = 0x111, buttonMiddle = 0x112;

}  // namespace

bool isModifierKeyCode(uint32_t code)
{
    for (uint32_t modifier : {keyLeftCtrl, keyLeftShift, keyRightShift, keyLeftAlt, keyCapsLock, keyNumLock,
                              keyRightCtrl, keyRightAlt, keyLeftMeta, keyRightMeta})
        if (code == modifier)
            return true;
    return false;
}

int shiftKeyOf(uint32_t code)
{
    return code == keyLeftShift ? 1 : code == keyRightShift ? 2 : 0;
}

int pixelsMoved(double from, double to)
{
    return int(to - from);
}

int buttonBitOf(uint32_t code)
{
    switch (code) {
    case buttonLeft:
        return 1;
    case buttonRight:
        return 2;
    case buttonMiddle:
        return 4;
    default:
        return code > buttonMiddle && code < buttonMiddle + 27 ? 1 << (code - buttonMiddle + 2) : 1 << 30;
    }
}
