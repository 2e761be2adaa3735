// The configuration dialog (mode "c") and the password message (mode "a"), in
// GTK. Both stand alone, or above the X window the command line names.
#pragma once

#include <cstdint>

// Shows the modal configuration dialog with the settings as they stand; OK
// stores them (staying open with a message when they cannot be stored),
// Cancel, Escape and the close button leave the stored ones alone. Returns 0
// when it closes; -1 with a one-line message on stderr when there is no X
// display. `parent` 0 or not a window: the dialog stands alone. Call once.
int runConfigDialog(uint32_t parent);

// Shows "Sorry, this screensaver doesn't implement passwords." with one OK
// button; returns 0 when it closes (OK, Escape or the close button), -1 with a
// one-line message on stderr when there is no X display. `parent` as above.
// Call once.
int runPasswordMessage(uint32_t parent);
