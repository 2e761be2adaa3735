// The screensaver daemon's list of display modes, the `programs:` resource of
// the user's ~/.xscreensaver: Marbleflow's line put at its top, or taken out.
#pragma once

#include <string>

// The folder the daemon runs display modes from (first on its path).
extern const char* const daemonProgramFolder;

// What an edit of the list came to.
enum class ListEdit {
    changed,        // `result` holds the new text
    unchanged,      // the line is there already (add) or not there (remove)
    noPrograms,     // the text has no programs: resource
    garbled,        // NUL bytes, or more than one programs: resource
    notRemovable,   // our line stands where taking it out would break the list
};

// The display mode's options in the daemon's list: the line its settings app
// writes for Marbleflow at its defaults, so that the app's page is the whole
// truth (the stored settings play no part there).
constexpr const char* daemonOptions = "--root --no-stored-settings";

// The command the daemon runs: "marbleflow" and `options` when `program` (the
// running program's path) is the daemon folder's marbleflow, else the
// program's full path (quoted for the shell where needed) and `options`.
// Reads the file system.
std::string daemonCommand(const std::string& program, const char* options = daemonOptions);

// Puts the line "Marbleflow" `command` at the top of the programs: list of the
// resource file `text`, as a line of its own right after "programs:", leaving
// every other byte as it was; unchanged when an entry runs `command` already.
// An empty `text` (no file) becomes a file of that one resource. Pure.
ListEdit addProgramLine(const std::string& text, const std::string& command, std::string& result);

// Takes out the line addProgramLine put in (giving back the text as it was
// before, byte for byte, "" for a file it made), or a line of the list that
// runs `command` in the daemon's own layout. Pure.
ListEdit removeProgramLine(const std::string& text, const std::string& command, std::string& result);

// The two edits on $HOME/.xscreensaver: one line on stdout for what was done,
// one on stderr for what could not be (unreadable, garbled, no programs:, not
// writable; the file then stays as it was). Writes atomically, keeping the
// file's mode; removes a file the add made when nothing else came into it.
// Return the exit code: 0, or 2 when nothing could be done.
int addToDaemonList();
int removeFromDaemonList();
