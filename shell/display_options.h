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
};

// What an option command line asks for.
struct DisplayCommand {
    enum Action { run, help, version, addToList, removeFromList, checkImage };
    Action action = run;
    std::string checkedPicture;  // --check-image PATH
    // Where to draw: our own window unless --root or --window-id says otherwise.
    WindowTarget target;
    // --root without --window-id: $XSCREENSAVER_WINDOW decides (resolveRootTarget).
    bool rootAsked = false;
    bool showFps = false;
    SettingOverrides overrides;
};

// Whether a command line whose first word is `firstWord` goes to the option
// parser: two leading dashes, or one before a stock option name (-root,
// -window, -window-id, -mono, -install, -noinstall, -visual, -fps, -no-fps,
// -display) or -help, -h. Every other line is the mode-letter command line.
// Pure.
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

// Writes the overrides into the options (state/options.h).
void applyOverrides(const SettingOverrides& overrides);

// Lays `overrides` over the options now and over every re-read of the stored
// settings from here on: optionsReloadHook becomes loadSettings followed by
// applyOverrides.
void keepOverridesOverReloads(const SettingOverrides& overrides);

// Every option, one a line; --help prints it.
extern const char* const displayUsage;

// The whole option command line: parses it, then prints the usage or the
// version, checks a picture, edits the daemon's list, or loads the settings,
// lays the overrides over them (again after each reload) and runs the display
// mode. Returns the exit code: 0, 1 for a command line that is wrong or a
// picture that does not load, 2 when the run or the edit cannot be done. Call
// once, from main.
int runDisplayCommand(const std::vector<std::string>& words);
