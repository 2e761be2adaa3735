// The display mode's command line: the options a screensaver daemon and its
// settings app pass (--root, --window-id ...), and the seven stored settings
// overridden for one run.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Stored settings a command line overrides for its run; the unset ones stay
// as the settings store has them.
struct SettingOverrides {
    std::optional<std::string> imagePath;  // --image PATH; "" for --no-image
    std::optional<int32_t> randPallete, drawRandShape, randEffect, randView, fastChange, usePreset;
    std::optional<int32_t> passDelay;  // --delay MICROSECONDS
};

// What an option command line asks for.
struct DisplayCommand {
    enum Action { run, help, version, addToList, removeFromList, checkImage };
    Action action = run;
    std::string checkedPicture;  // --check-image PATH
    // Where to draw: our own window unless --root, --background or --window-id says otherwise.
    WindowTarget target;
    // --root without --window-id: $XSCREENSAVER_WINDOW decides (resolveRootTarget).
    bool rootAsked = false;
    bool showFps = false;
    // False (--no-stored-settings): the overrides lie over the defaults, and the
    // settings file is never read.
    bool storedSettings = true;
    SettingOverrides overrides;
};

// Whether a command line whose first word is `firstWord` goes to the option
// parser: two leading dashes, or one before a stock option name (-root,
// -window, -window-id, -mono, -install, -noinstall, -visual, -fps, -no-fps,
// -display, -delay) or -help, -h. Every other line is the mode-letter command
// line. Pure.
bool goesToOptionParser(const std::string& firstWord);

// A window id as the daemons write them: "0x" and hex digits, or decimal;
// 1..0xffffffff. Returns false for anything else (0, negative, junk). Pure.
bool parseWindowId(const std::string& text, uint32_t& id);

// Reads the words of an option command line (the program name left out) into
// `command`. The stock options take one dash or two, the others two. Returns
// false with a one-line reason in `error` for an unknown option, a missing
// argument or a value that is not one; `usage` then says whether the usage
// text should follow it. Pure.
bool parseDisplayCommand(const std::vector<std::string>& words, DisplayCommand& command, std::string& error,
                         bool& usage);

// The window --root draws on: the one $XSCREENSAVER_WINDOW (`environment`,
// null when unset) names, else the root window; a value that is no window id
// leaves the root window and a one-line `warning`. Pure.
WindowTarget resolveRootTarget(const char* environment, std::string& warning);

// The command line that sets `overrides`, as parseDisplayCommand reads it:
// --image PATH (--no-image for ""), each switch as --x (1) or --no-x (other
// values), --delay N. Pure.
std::vector<std::string> overrideWords(const SettingOverrides& overrides);

// Writes the overrides into the options (state/options.h).
void applyOverrides(const SettingOverrides& overrides);

// Lays `overrides` over the stored settings (loadSettings), or with
// `storedSettings` false over the defaults of a fresh account without reading
// the file, now and at every re-read from here on (optionsReloadHook).
void keepOverridesOverReloads(const SettingOverrides& overrides, bool storedSettings = true);

// Every option, one a line; --help prints it.
extern const char* const displayUsage;

// The whole option command line: parses it, then prints the usage or the
// version, checks a picture, edits the daemon's list, or loads the settings
// (or, with --no-stored-settings, the defaults), lays the overrides over them
// (again after each reload) and runs the display mode. Returns the exit code:
// 0, 1 for a command line that is wrong or a picture that does not load, 2
// when the run or the edit cannot be done. Call once, from main.
int runDisplayCommand(const std::vector<std::string>& words);
