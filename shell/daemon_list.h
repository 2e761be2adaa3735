// The screensaver daemon's list of display modes, the `programs:` resource of
// the user's ~/.xscreensaver: Marbleflow's line put at its top (or a line for
// another copy pointed at this one), or taken out.
#pragma once

#include <string>

// The folder the daemon runs display modes from (first on its path).
extern const char* const daemonProgramFolder;

// What an edit of the list came to.
enum class ListEdit {
    changed,        // `result` holds the new text
    replaced,       // `result` holds the new text: a line for another path of the program now runs this one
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
// resource file `text`, as a line of its own right after "programs:" (or, when
// the list is blank, as its one entry on that line, so that nothing after it
// joins the list), leaving every other byte as it was. Unchanged when an entry
// runs the program of `command` already (with any options); an entry that runs
// a program called marbleflow elsewhere gets that program in its place
// instead (replaced), keeping the rest of the entry. An empty `text` (no file)
// becomes a file of that one resource. Pure.
ListEdit addProgramLine(const std::string& text, const std::string& command, std::string& result);

// Takes out the line addProgramLine put in (giving back the text as it was
// before, byte for byte, "" for a file it made), or, in the daemon's own
// layout, a line that holds an entry running `command` and nothing else,
// ended by "\n" and continued (notRemovable where taking it out would join
// other entries). Pure.
ListEdit removeProgramLine(const std::string& text, const std::string& command, std::string& result);

// The two edits: addProgramLine's and removeProgramLine's.
enum class ListAction { add, remove };

// The edit of the resource file `path` for `program` (the running program's
// path), link followed: one line on stdout for what was done, one on stderr for
// what could not be (unreadable, garbled, no programs:, read-only, not
// writable, a full disk; the file then stays as it was). Replaces the file
// atomically, keeping its mode; removes a file the add made when nothing else
// came into it. When another program saves the file between the read and the
// replacement, starts over with what it saved, at most 3 times. Returns the
// exit code: 0, or 2 when nothing could be done. `beforeReplacing`, when given,
// is called with the attempt (from 0) just before each replacement: where a
// test lets another program save.
int editListFile(const std::string& path, ListAction action, const std::string& program,
                 void (*beforeReplacing)(int attempt) = nullptr);

// The two edits on $HOME/.xscreensaver, as editListFile does them.
int addToDaemonList();
int removeFromDaemonList();
