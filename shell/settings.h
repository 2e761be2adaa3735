// Settings store: the user's seven stored choices and the time between passes
// (state/options.h, key "delay"), kept in a
// per-user key file, $XDG_CONFIG_HOME/Quorvane/Marbleflow Screensaver.conf
// (~/.config by default).
#pragma once

#include <string>

// Sets the defaults (resetOptions), then reads each stored value that can be
// read on its own over its default. A missing or garbled file, or a value that
// does not parse, leaves the default for what cannot be read; so does a delay
// outside 1,000..1,000,000 microseconds. usePreset keeps its value unless
// the file holds a readable one.
void loadSettings();

// Stores all seven values and the delay, replacing the file atomically: a save that cannot
// complete leaves the previous file as it was. Returns whether it was stored;
// when it was not and `reason` is given, sets it to a one-line reason.
bool saveSettings(std::string* reason = nullptr);

// Where the settings live: in $XDG_CONFIG_HOME when it is an absolute path,
// else in .config in the home folder (homeFolder: $HOME, or the password
// database's home when HOME is unset, empty or relative); "" when there is
// no home folder either (loads then give the defaults, saves fail).
std::string settingsFilePath();
