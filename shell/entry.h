// Entry and modes: the command line the screensaver is started with, and the
// hand-over to the mode it names.
#pragma once

#include <cstdint>
#include <string>

// What a command line says: the mode letter, lower-cased (0 when the line is
// empty), and the parent window, an X window id, when one follows the letter
// after a blank or ":" (0 when it is not a number).
struct CommandLine {
    char mode = 0;
    bool hasParent = false;  // false: the active window stands as parent
    uint32_t parentWindow = 0;
};

// Reads a command line (the arguments joined by blanks): an optional "/" or
// "-", the mode letter, then optionally a blank or ":" and the parent window in
// decimal, read as atoi does (leading blanks, digits; anything else, a negative
// number or one past 32 bits gives 0). Pure.
CommandLine parseCommandLine(const std::string& line);

// What a command line without a mode gets on standard error: one line saying
// what the modes are and that --help lists the rest, after "no mode given"
// (empty, or "/" alone) or the unknown line quoted; "" for the four modes.
// Pure.
std::string modeHint(const std::string& line);

// The program: parses the command line, loads the settings and runs the mode:
// "a" the password message, "c" the configuration dialog (after loading the
// settings once more), "p" the preview, "s" the full-screen run; anything else
// prints modeHint and ends at once. Returns the process exit code: the mode's
// result, else 0.
int runEntry(const std::string& line);
