// The daemon's list of display modes in ~/.xscreensaver: Marbleflow's line
// added and removed, the rest of the file left byte for byte.
#include "shell/daemon_list.h"

#include "platform/platform.h"

#include <glib.h>
#include <glib/gstdio.h>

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

struct Line {
    size_t start, end, next;  // end: before the newline; next: after it
};

std::vector<Line> linesOf(const std::string& text)
{
    std::vector<Line> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t newline = text.find('\n', at);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        const size_t next = newline == std::string::npos ? text.size() : newline + 1;
        lines.push_back({at, end, next});
        at = next;
    }
    return lines;
}

std::vector<Resource> programsResources(const std::string& text)
{
    std::vector<Resource> found;
    bool continued = false, inPrograms = false;
    for (const Line& line : linesOf(text)) {
        if (!continued) {
            const size_t colon = programsColon(text, line.start, line.end);
            inPrograms = colon != std::string::npos;
            if (inPrograms)
                found.push_back({colon + 1, line.next});
        } else if (inPrograms) {
            found.back().end = line.next;
        }
        continued = continues(text, line.start, line.end);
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

// The command of one list entry: without the "-" that disables it, the visual
// ("GL:") and the quoted name, blanks collapsed.
std::string entryCommand(std::string entry)
{
    entry = trimmed(entry);
    if (!entry.empty() && entry[0] == '-')
        entry = trimmed(entry.substr(1));
    const size_t colon = entry.find(':');
    if (colon != std::string::npos && entry.find_first_of(" \t\"") > colon)
        entry = trimmed(entry.substr(colon + 1));
    if (!entry.empty() && entry[0] == '"') {
        const size_t close = entry.find('"', 1);
        entry = close == std::string::npos ? "" : trimmed(entry.substr(close + 1));
    }
    std::string collapsed;
    for (char c : entry) {
        if (isBlank(c) && (collapsed.empty() || isBlank(collapsed.back())))
            continue;
        collapsed += isBlank(c) ? ' ' : c;
    }
    return collapsed;
}

// The entries of a resource's value: continuations joined, split at "\n".
std::vector<std::string> entriesOf(const std::string& text, const Resource& r)
{
    std::string value;
    for (size_t at = r.valueStart; at < r.end; at++) {
        if (text[at] == '\\' && at + 1 < r.end && text[at + 1] == '\n') {
            at++;
            continue;
        }
        value += text[at];
    }
    std::vector<std::string> entries;
    for (size_t from = 0;;) {
        const size_t split = value.find("\\n", from);
        entries.push_back(value.substr(from, split == std::string::npos ? std::string::npos : split - from));
        if (split == std::string::npos)
            return entries;
        from = split + 2;
    }
}

std::string insertedText(const std::string& command)
{
    return "\t\"Marbleflow\" " + command + " \\n\\\n";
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

std::string listPath()
{
    const char* home = g_getenv("HOME");
    if (!home || !*home)
        home = g_get_home_dir();
    return std::string(home) + "/.xscreensaver";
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

// Replaces the file at once (a temporary file renamed over it), keeping its
// mode; an empty text removes it.
bool writeList(const std::string& path, const std::string& text)
{
    std::error_code failed;
    std::string target = path;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(path, failed)))
        target = std::filesystem::canonical(path, failed).string();
    if (failed && failed != std::errc::no_such_file_or_directory) {
        std::fprintf(stderr, "marbleflow: cannot follow the link %s; nothing changed\n", path.c_str());
        return false;
    }
    if (text.empty()) {
        if (g_unlink(target.c_str()) == 0)
            return true;
        std::fprintf(stderr, "marbleflow: cannot remove %s\n", target.c_str());
        return false;
    }
    int mode = 0666;
    const auto status = std::filesystem::status(target, failed);
    if (!failed && std::filesystem::exists(status))
        mode = int(status.permissions() & std::filesystem::perms::mask);
    GError* error = nullptr;
    if (g_file_set_contents_full(target.c_str(), text.data(), gssize(text.size()), G_FILE_SET_CONTENTS_CONSISTENT,
                                 mode, &error))
        return true;
    std::fprintf(stderr, "marbleflow: cannot write %s: %s; nothing changed\n", target.c_str(), error->message);
    g_error_free(error);
    return false;
}

using Edit = ListEdit (*)(const std::string&, const std::string&, std::string&);

// Edits the list with the command of `program` and the first of `options`
// that changes it; says so, or, when none does, that nothing changed.
int editList(Edit edit, const char* done, const char* already, const std::string& program,
             std::initializer_list<const char*> options)
{
    const std::string path = listPath();
    std::string text;
    if (!readList(path, text))
        return 2;
    for (const char* option : options) {
        const std::string command = daemonCommand(program, option);
        std::string result;
        const ListEdit outcome = edit(text, command, result);
        switch (outcome) {
        case ListEdit::changed:
            if (!writeList(path, result))
                return 2;
            std::printf("%s: \"Marbleflow\" %s (%s)\n", done, command.c_str(), path.c_str());
            return 0;
        case ListEdit::unchanged:
            continue;
        default:
            std::fprintf(stderr, "marbleflow: %s %s; nothing changed\n", path.c_str(), failureText(outcome));
            return 2;
        }
    }
    std::printf("%s: \"Marbleflow\" %s (%s); nothing changed\n", already, daemonCommand(program).c_str(),
                path.c_str());
    return 0;
}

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
    for (const std::string& entry : entriesOf(text, resource))
        if (entryCommand(entry) == entryCommand(command))
            return ListEdit::unchanged;
    result = text.substr(0, resource.valueStart) + insertedText(command) + text.substr(resource.valueStart);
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
    // The daemon's settings app writes the list anew, an entry a line.
    bool firstLine = true;
    for (const Line& line : linesOf(text)) {
        if (line.next <= resource.valueStart || line.start >= resource.end)
            continue;
        const size_t from = std::max(line.start, resource.valueStart);
        std::string content = trimmed(text.substr(from, line.end - from));
        const bool endsEntry = content.size() >= 3 && content.compare(content.size() - 3, 3, "\\n\\") == 0;
        if (endsEntry)
            content.resize(content.size() - 3);
        else if (content.size() >= 2 && content.compare(content.size() - 2, 2, "\\n") == 0)
            content.resize(content.size() - 2);
        if (entryCommand(content) == entryCommand(command)) {
            if (!endsEntry || firstLine)
                return ListEdit::notRemovable;
            result = text.substr(0, line.start) + text.substr(line.next);
            return ListEdit::changed;
        }
        firstLine = false;
    }
    return ListEdit::unchanged;
}

int addToDaemonList()
{
    return editList(addProgramLine, "Added to the top of the daemon's list", "Listed already", executablePath(),
                    {daemonOptions});
}

int removeFromDaemonList()
{
    // A line an older Marbleflow added, without --no-stored-settings, goes too.
    return editList(removeProgramLine, "Taken out of the daemon's list", "Not in the daemon's list",
                    executablePath(), {daemonOptions, "--root"});
}
