// The daemon's list of display modes in ~/.xscreensaver: Marbleflow's line
// added, pointed at this program or taken out, the rest of the file left byte
// for byte.
#include "shell/daemon_list.h"

#include "platform/files.h"
#include "platform/home.h"
#include "platform/platform.h"

#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <vector>

const char* const daemonProgramFolder = "/usr/libexec/xscreensaver";

namespace {

const char* const programName = "marbleflow";

// A programs: resource: where its value starts (just after the colon) and
// where its last line ends (after the newline).
struct Resource {
    size_t valueStart;
    size_t end;
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

size_t skipBlanks(const std::string& text, size_t at, size_t end)
{
    while (at < end && isBlank(text[at]))
        at++;
    return at;
}

bool startsWithAt(const std::string& text, size_t at, const char* word)
{
    return text.compare(at, std::char_traits<char>::length(word), word) == 0;
}

// Where a line that names the programs resource has its colon, or npos.
size_t programsColon(const std::string& text, size_t at, size_t lineEnd)
{
    at = skipBlanks(text, at, lineEnd);
    if (startsWithAt(text, at, "*"))
        at++;
    else if (startsWithAt(text, at, "xscreensaver.") || startsWithAt(text, at, "XScreenSaver."))
        at += 13;
    if (!startsWithAt(text, at, "programs"))
        return std::string::npos;
    at = skipBlanks(text, at + 8, lineEnd);
    return at < lineEnd && text[at] == ':' ? at : std::string::npos;
}

// A line continues into the next when it ends in an odd number of backslashes.
bool continues(const std::string& text, size_t lineStart, size_t lineEnd)
{
    size_t count = 0;
    while (lineEnd > lineStart && text[lineEnd - 1] == '\\') {
        count++;
        lineEnd--;
    }
    return count % 2 == 1;
}

// A logical line: physical lines joined where one continues (its last
// backslash and its newline dropped), as the daemon reads them; where each of
// its bytes lies in the file, and where its last physical line ends (after the
// newline).
struct LogicalLine {
    std::string text;
    std::vector<size_t> at;
    size_t end = 0;
};

std::vector<LogicalLine> logicalLinesOf(const std::string& text)
{
    std::vector<LogicalLine> lines;
    LogicalLine line;
    for (size_t lineStart = 0; lineStart < text.size();) {
        const size_t newline = text.find('\n', lineStart);
        const size_t lineEnd = newline == std::string::npos ? text.size() : newline;
        const bool goesOn = newline != std::string::npos && continues(text, lineStart, lineEnd);
        for (size_t at = lineStart; at < lineEnd - (goesOn ? 1 : 0); at++) {
            line.text += text[at];
            line.at.push_back(at);
        }
        lineStart = newline == std::string::npos ? text.size() : newline + 1;
        if (!goesOn) {
            line.end = lineStart;
            lines.push_back(std::move(line));
            line = LogicalLine();
        }
    }
    if (!line.at.empty() || !line.text.empty()) {
        line.end = text.size();
        lines.push_back(std::move(line));
    }
    return lines;
}

// The programs resources: where the value starts in the file (just after the
// colon, also when the name runs over a continued line) and where it ends.
std::vector<Resource> programsResources(const std::string& text)
{
    std::vector<Resource> found;
    for (const LogicalLine& line : logicalLinesOf(text)) {
        const size_t colon = programsColon(line.text, 0, line.text.size());
        if (colon != std::string::npos)
            found.push_back({line.at[colon] + 1, line.end});
    }
    return found;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

bool isSpace(char c)
{
    return isBlank(c) || c == '\r' || c == '\n';
}

// Where the parts of a list entry lie in its text: an optional "-" that
// disables it, a visual ("GL:"), a quoted name, then the command, whose first
// word is the program.
struct EntryParts {
    size_t command = std::string::npos;  // npos: the entry has no command
    size_t programEnd = std::string::npos;
    std::string program;  // the first word, the shell's quoting undone
};

EntryParts partsOf(const std::string& entry)
{
    EntryParts parts;
    const auto skip = [&](size_t at) {
        while (at < entry.size() && isSpace(entry[at]))
            at++;
        return at;
    };
    size_t at = skip(0);
    if (at < entry.size() && entry[at] == '-')
        at = skip(at + 1);
    // A visual is a plain word: a colon after a path or a quote is the command's.
    size_t word = at;
    while (word < entry.size() && g_ascii_isalnum(entry[word]))
        word++;
    if (word > at && word < entry.size() && entry[word] == ':')
        at = skip(word + 1);
    if (at < entry.size() && entry[at] == '"') {
        const size_t close = entry.find('"', at + 1);
        if (close == std::string::npos)
            return parts;
        at = skip(close + 1);
    }
    if (at >= entry.size())
        return parts;
    parts.command = at;
    for (char quote = 0; at < entry.size() && (quote || !isSpace(entry[at])); at++) {
        const char c = entry[at];
        const bool escapes = c == '\\' && quote != '\'' && at + 1 < entry.size();
        if (quote && c == quote)
            quote = 0;
        else if (!quote && (c == '\'' || c == '"'))
            quote = c;
        else
            parts.program += escapes ? entry[++at] : c;
    }
    parts.programEnd = at;
    return parts;
}

// The command of one list entry, blanks collapsed.
std::string entryCommand(const std::string& entry)
{
    const EntryParts parts = partsOf(entry);
    if (parts.command == std::string::npos)
        return "";
    std::string collapsed;
    for (char c : trimmed(entry.substr(parts.command))) {
        if (isBlank(c) && (collapsed.empty() || isBlank(collapsed.back())))
            continue;
        collapsed += isBlank(c) ? ' ' : c;
    }
    return collapsed;
}

// One entry of a resource's value: its text, continuations joined, and where
// each of its bytes lies in the file.
struct Entry {
    std::string text;
    std::vector<size_t> at;
};

// The entries of a resource's value: continuations joined, split at "\n".
std::vector<Entry> entriesOf(const std::string& text, const Resource& r)
{
    Entry value;
    for (size_t at = r.valueStart; at < r.end; at++) {
        // npos + 1 is 0: the first line.
        if (text[at] == '\\' && at + 1 < r.end && text[at + 1] == '\n' &&
            continues(text, text.rfind('\n', at) + 1, at + 1)) {
            at++;
            continue;
        }
        value.text += text[at];
        value.at.push_back(at);
    }
    std::vector<Entry> entries;
    for (size_t from = 0;;) {
        const size_t split = value.text.find("\\n", from);
        const size_t to = split == std::string::npos ? value.text.size() : split;
        entries.push_back({value.text.substr(from, to - from),
                           std::vector<size_t>(value.at.begin() + long(from), value.at.begin() + long(to))});
        if (split == std::string::npos)
            return entries;
        from = split + 2;
    }
}

// Whether `program` is this program at some path.
bool namesMarbleflow(const std::string& program)
{
    const size_t slash = program.rfind('/');
    return program.compare(slash == std::string::npos ? 0 : slash + 1, std::string::npos, programName) == 0;
}

// Our line as the add puts it first in a list that goes on after it.
std::string insertedText(const std::string& command)
{
    return "\t\"Marbleflow\" " + command + " \\n\\\n";
}

// Our entry as the add puts it in a list whose value is blank: a continued
// line would run on into the next resource.
std::string insertedEntry(const std::string& command)
{
    return "\t\"Marbleflow\" " + command + " \\n";
}

// Whether only blanks follow `at` on its line, which does not continue.
bool restOfLineBlank(const std::string& text, size_t at)
{
    while (at < text.size() && isBlank(text[at]))
        at++;
    return at == text.size() || text[at] == '\n';
}

// The one programs resource of `text`, or why there is none to edit.
ListEdit findResource(const std::string& text, Resource& resource)
{
    if (text.find('\0') != std::string::npos)
        return ListEdit::garbled;
    const std::vector<Resource> found = programsResources(text);
    if (found.empty())
        return ListEdit::noPrograms;
    if (found.size() > 1)
        return ListEdit::garbled;
    resource = found.front();
    return ListEdit::changed;
}

bool needsQuoting(const std::string& path)
{
    for (char c : path)
        if (!g_ascii_isalnum(c) && std::string("/._+-").find(c) == std::string::npos)
            return true;
    return path.empty();
}

// "" when there is no home folder.
std::string listPath()
{
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/.xscreensaver";
}

const char* failureText(ListEdit edit)
{
    switch (edit) {
    case ListEdit::noPrograms:
        return "has no programs: list";
    case ListEdit::garbled:
        return "is garbled (NUL bytes, or more than one programs: list)";
    case ListEdit::notRemovable:
        return "has Marbleflow as the last entry of its programs: list, which only an edit by hand can take out";
    default:
        return "";
    }
}

// Reads the whole file; a missing one reads as "". False (with the message
// printed) when it cannot be read.
bool readList(const std::string& path, std::string& text)
{
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (g_file_get_contents(path.c_str(), &contents, &length, &error)) {
        text.assign(contents, length);
        g_free(contents);
        return true;
    }
    const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
    if (!missing)
        std::fprintf(stderr, "marbleflow: cannot read %s: %s; nothing changed\n", path.c_str(), error->message);
    g_error_free(error);
    text.clear();
    return missing;
}

// The file an edit of `path` writes: where a link leads, else `path`.
bool listTarget(const std::string& path, std::string& target)
{
    std::error_code missing, failed;
    target = path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, missing)))
        target = std::filesystem::weakly_canonical(path, failed).string();
    if (failed) {
        std::fprintf(stderr, "marbleflow: cannot follow the link %s: %s; nothing changed\n", path.c_str(),
                     failed.message().c_str());
        return false;
    }
    return true;
}

// What an action prints once its edit is done, or found nothing to do.
struct ActionTexts {
    ListEdit (*edit)(const std::string& text, const std::string& command, std::string& result);
    const char* const* options;  // the options of the lines it edits, in turn, up to a null
    const char* done;
    const char* already;
};

// The daemon's line as this program writes it, then as an older Marbleflow
// wrote it (without --no-stored-settings): a removal takes out either.
const char* const addedOptions[] = {daemonOptions, nullptr};
const char* const removedOptions[] = {daemonOptions, "--root", nullptr};

const ActionTexts actionTexts[] = {
    {addProgramLine, addedOptions, "Added to the top of the daemon's list", "Listed already"},
    {removeProgramLine, removedOptions, "Taken out of the daemon's list", "Not in the daemon's list"},
};

// How often an edit starts over when the file was rewritten while it was edited.
constexpr int maxStartsOver = 3;

}  // namespace

std::string daemonCommand(const std::string& program, const char* options)
{
    std::error_code failed;
    const std::string inFolder = std::string(daemonProgramFolder) + "/" + programName;
    if (!program.empty() && std::filesystem::equivalent(program, inFolder, failed) && !failed)
        return std::string(programName) + " " + options;
    if (!needsQuoting(program))
        return program + " " + options;
    // Single quotes keep everything but a single quote, which closes, escapes and reopens.
    std::string quoted = "'";
    for (char c : program)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "' " + options;
}

ListEdit addProgramLine(const std::string& text, const std::string& command, std::string& result)
{
    if (text.empty()) {
        result = "programs:" + insertedText(command) + "\n";
        return ListEdit::changed;
    }
    Resource resource{};
    const ListEdit found = findResource(text, resource);
    if (found != ListEdit::changed)
        return found;
    const EntryParts ours = partsOf(command);
    const std::vector<Entry> entries = entriesOf(text, resource);
    for (const Entry& entry : entries)
        if (partsOf(entry.text).program == ours.program)
            return ListEdit::unchanged;
    // A line for a copy elsewhere (an older build, a moved install) runs this
    // one instead, keeping its options, its place and its state.
    for (const Entry& entry : entries) {
        const EntryParts parts = partsOf(entry.text);
        if (parts.command != std::string::npos && namesMarbleflow(parts.program)) {
            const size_t from = entry.at[parts.command], to = entry.at[parts.programEnd - 1] + 1;
            result = text.substr(0, from) + command.substr(0, ours.programEnd) + text.substr(to);
            return ListEdit::replaced;
        }
    }
    const bool blankValue = restOfLineBlank(text, resource.valueStart);
    result = text.substr(0, resource.valueStart) + (blankValue ? insertedEntry(command) : insertedText(command)) +
             text.substr(resource.valueStart);
    return ListEdit::changed;
}

ListEdit removeProgramLine(const std::string& text, const std::string& command, std::string& result)
{
    Resource resource{};
    const ListEdit found = findResource(text, resource);
    if (found != ListEdit::changed)
        return found;
    const std::string inserted = insertedText(command);
    if (text.compare(resource.valueStart, inserted.size(), inserted) == 0) {
        result = text.substr(0, resource.valueStart) + text.substr(resource.valueStart + inserted.size());
        // Nothing but the resource the add made: the file was not there before.
        if (result == "programs:\n")
            result.clear();
        return ListEdit::changed;
    }
    const std::string alone = insertedEntry(command);
    if (text.compare(resource.valueStart, alone.size(), alone) == 0 &&
        restOfLineBlank(text, resource.valueStart + alone.size())) {
        result = text.substr(0, resource.valueStart) + text.substr(resource.valueStart + alone.size());
        return ListEdit::changed;
    }
    // The daemon's settings app writes the list anew, an entry a line: a
    // line that holds our entry and nothing else, ended by "\n" and continued,
    // can go whole. Elsewhere taking it out would join its neighbours.
    for (const Entry& entry : entriesOf(text, resource)) {
        if (entryCommand(entry.text) != entryCommand(command))
            continue;
        const size_t first = entry.text.find_first_not_of(" \t\r\n");
        const size_t from = entry.at[first], to = entry.at[entry.text.find_last_not_of(" \t\r\n")] + 1;
        const size_t lineStart = text.rfind('\n', from) + 1;  // npos + 1 is 0
        const size_t lineEnd = text.find('\n', to);
        if (lineStart <= resource.valueStart || lineEnd == std::string::npos ||
            text.find_first_not_of(" \t", lineStart) < from)
            return ListEdit::notRemovable;
        const size_t after = skipBlanks(text, to, lineEnd);
        if (lineEnd - after != 3 || text.compare(after, 3, "\\n\\") != 0)
            return ListEdit::notRemovable;
        result = text.substr(0, lineStart) + text.substr(lineEnd + 1);
        return ListEdit::changed;
    }
    return ListEdit::unchanged;
}

int editListFile(const std::string& path, ListAction action, const std::string& program,
                 void (*beforeReplacing)(int attempt))
{
    const ActionTexts& texts = actionTexts[int(action)];
    if (path.empty()) {
        std::fprintf(stderr, "marbleflow: no home folder for .xscreensaver (HOME is not set, nor known to the "
                             "system); nothing changed\n");
        return 2;
    }
    std::string target;
    if (!listTarget(path, target))
        return 2;
    for (int attempt = 0; attempt <= maxStartsOver; attempt++) {
        // Stamped before the read: a save after it is seen at the replacement.
        const FileStamp read = stampFile(target);
        std::string text;
        if (!readList(target, text))
            return 2;
        std::string command, result;
        ListEdit outcome = ListEdit::unchanged;
        for (const char* const* options = texts.options; *options && outcome == ListEdit::unchanged; options++) {
            command = daemonCommand(program, *options);
            outcome = texts.edit(text, command, result);
        }
        if (outcome == ListEdit::unchanged) {
            std::printf("%s: \"Marbleflow\" %s (%s); nothing changed\n", texts.already,
                        daemonCommand(program).c_str(), path.c_str());
            return 0;
        }
        if (outcome != ListEdit::changed && outcome != ListEdit::replaced) {
            std::fprintf(stderr, "marbleflow: %s %s; nothing changed\n", path.c_str(), failureText(outcome));
            return 2;
        }
        if (beforeReplacing)
            beforeReplacing(attempt);
        std::string reason;
        switch (replaceFile(target, result, read, reason)) {
        case Replacement::done:
            if (outcome == ListEdit::replaced)
                std::printf("Pointed the daemon's Marbleflow line here: \"Marbleflow\" %s (%s)\n", command.c_str(),
                            path.c_str());
            else
                std::printf("%s: \"Marbleflow\" %s (%s)\n", texts.done, command.c_str(), path.c_str());
            return 0;
        case Replacement::changedMeanwhile:
            continue;
        case Replacement::failed:
            std::fprintf(stderr, "marbleflow: cannot write %s: %s; nothing changed\n", target.c_str(), reason.c_str());
            return 2;
        }
    }
    std::fprintf(stderr, "marbleflow: %s kept changing while it was edited (%d tries); nothing changed\n",
                 path.c_str(), maxStartsOver + 1);
    return 2;
}

int addToDaemonList()
{
    return editListFile(listPath(), ListAction::add, executablePath());
}

int removeFromDaemonList()
{
    return editListFile(listPath(), ListAction::remove, executablePath());
}
