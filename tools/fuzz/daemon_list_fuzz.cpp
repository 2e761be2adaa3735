// The libFuzzer harness of the ~/.xscreensaver editor (--add-to-xscreensaver,
// --remove-from-xscreensaver): each input is the file, edited for one of a few
// program paths (its size picks one). Read as the daemon reads the file
// (a line ending in an odd number of backslashes goes on in the next), the
// checks are the editor's promises; a broken one aborts, and libFuzzer keeps
// the input:
// - where the add inserts our line, the remove after it gives the input back
//   byte for byte, and every logical line but the programs: list is as it
//   was, the list being the input's with our entry in front;
// - where the add points a line for another path of the program here, only
//   that entry's program changed;
// - after an add, a second one changes nothing (never a second line);
// - where the remove takes a line out, only that one entry left the list.
#include "shell/daemon_list.h"

#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace {

// The commands the add writes, for the program in the daemon's folder, at a
// plain path and at a path that takes quoting (a blank, a quote, a colon).
std::vector<std::string> commands;

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// The file's logical lines: continuations joined, their backslash and newline dropped.
std::vector<std::string> logicalLines(const std::string& text)
{
    std::vector<std::string> lines(1);
    for (size_t at = 0; at < text.size(); at++) {
        if (text[at] != '\n') {
            lines.back() += text[at];
            continue;
        }
        size_t backslashes = 0;
        while (backslashes < lines.back().size() && lines.back()[lines.back().size() - 1 - backslashes] == '\\')
            backslashes++;
        if (backslashes % 2 == 1)
            lines.back().pop_back();
        else
            lines.emplace_back();
    }
    return lines;
}

// The index of the logical line that holds the programs: resource, and the end of its name.
bool programsLine(const std::vector<std::string>& lines, size_t& index, size_t& colon)
{
    static const std::regex name(R"(^[ \t]*(\*|xscreensaver\.|XScreenSaver\.)?programs[ \t]*:)");
    std::smatch m;
    for (size_t i = 0; i < lines.size(); i++)
        if (std::regex_search(lines[i], m, name)) {
            index = i;
            colon = size_t(m.length(0));
            return true;
        }
    return false;
}

std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r\n");
    return first == std::string::npos ? "" : text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The entries of a list value, trimmed.
std::vector<std::string> entries(const std::string& value)
{
    std::vector<std::string> found;
    for (size_t from = 0;;) {
        const size_t split = value.find("\\n", from);
        found.push_back(trimmed(value.substr(from, split == std::string::npos ? split : split - from)));
        if (split == std::string::npos)
            return found;
        from = split + 2;
    }
}

// Whether `after` has every logical line of `before` but the programs: list
// unchanged, with the lists' values in `valueBefore` and `valueAfter`.
bool onlyTheListChanged(const std::string& before, const std::string& after, std::string& valueBefore,
                        std::string& valueAfter)
{
    const std::vector<std::string> a = logicalLines(before), b = logicalLines(after);
    size_t ia = 0, ib = 0, ca = 0, cb = 0;
    if (a.size() != b.size() || !programsLine(a, ia, ca) || !programsLine(b, ib, cb) || ia != ib)
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (i != ia && a[i] != b[i])
            return false;
    if (a[ia].compare(0, ca, b[ib], 0, cb) != 0)
        return false;
    valueBefore = a[ia].substr(ca);
    valueAfter = b[ib].substr(cb);
    return true;
}

// The file name at the end of a program word, its quotes dropped.
std::string programFileName(std::string word)
{
    std::string plain;
    for (char c : word)
        if (c != '\'' && c != '"' && c != '\\')
            plain += c;
    return plain.substr(plain.rfind('/') == std::string::npos ? 0 : plain.rfind('/') + 1);
}

void checkReplaced(const std::string& text, const std::string& result, const std::string& command)
{
    std::string before, after;
    check(onlyTheListChanged(text, result, before, after));
    const std::vector<std::string> a = entries(before), b = entries(after);
    check(a.size() == b.size());
    const std::string ourWord = command.substr(0, command.find(" --root"));
    int differing = 0;
    for (size_t i = 0; i < a.size(); i++) {
        if (a[i] == b[i])
            continue;
        differing++;
        // b[i] is a[i] with one word, a program called marbleflow, made ours.
        bool found = false;
        for (size_t at = b[i].find(ourWord); at != std::string::npos && !found; at = b[i].find(ourWord, at + 1)) {
            const std::string head = b[i].substr(0, at), tail = b[i].substr(at + ourWord.size());
            found = a[i].size() > head.size() + tail.size() && a[i].compare(0, head.size(), head) == 0 &&
                    a[i].compare(a[i].size() - tail.size(), tail.size(), tail) == 0 &&
                    programFileName(a[i].substr(head.size(), a[i].size() - head.size() - tail.size())) ==
                        "marbleflow";
        }
        check(found);
    }
    check(differing == 1);
}

void checkAdd(const std::string& text, const std::string& command)
{
    std::string result, again;
    const ListEdit added = addProgramLine(text, command, result);
    if (added != ListEdit::changed && added != ListEdit::replaced)
        return;
    check(addProgramLine(result, command, again) == ListEdit::unchanged);
    if (added == ListEdit::replaced) {
        checkReplaced(text, result, command);
        return;
    }
    std::string back = "not given";
    check(removeProgramLine(result, command, back) == ListEdit::changed);
    check(back == text);
    if (text.empty())
        return;
    std::string before, after;
    check(onlyTheListChanged(text, result, before, after));
    check(after == "\t\"Marbleflow\" " + command + " \\n" + before);
}

void checkRemove(const std::string& text, const std::string& command)
{
    std::string result;
    if (removeProgramLine(text, command, result) != ListEdit::changed || result.empty())
        return;
    std::string before, after;
    check(onlyTheListChanged(text, result, before, after));
    std::vector<std::string> a = entries(before);
    const std::vector<std::string> b = entries(after);
    // One entry less, ours; the others as they were.
    check(a.size() == b.size() + 1);
    size_t i = 0;
    while (i < b.size() && a[i] == b[i])
        i++;
    a.erase(a.begin() + long(i));
    check(a == b);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    commands = {"marbleflow --root", daemonCommand("/opt/mf/bin/marbleflow"),
                daemonCommand("/home/a b/it's:here/marbleflow")};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& command = commands[size % commands.size()];
    const std::string text(reinterpret_cast<const char*>(data), size);
    checkAdd(text, command);
    checkRemove(text, command);
    return 0;
}
