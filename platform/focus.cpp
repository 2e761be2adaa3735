// The rule that tells a lost screen from a focus the server moved under our grab.
#include "platform/focus.h"

bool losesTheScreen(const FocusChange& change, bool hadFocus, bool holdingGrab)
{
    if (!change.out || change.withinUs)
        return false;
    switch (change.mode) {
    case FocusMode::whileGrabbed:
        // Our grab still delivers every key wherever the focus is.
        return !holdingGrab && hadFocus;
    case FocusMode::grab:
        // Another client has the keyboard now.
        return true;
    case FocusMode::ungrab:
        // We let go only at teardown, after the last event is read; before
        // that it means the server took our grab away.
        return holdingGrab;
    case FocusMode::normal:
        return hadFocus;
    }
    return true;
}
