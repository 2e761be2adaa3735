// The command line and the hand-over to the mode it names.
#include "shell/entry.h"

#include "engine/run.h"
#include "shell/dialog.h"
#include "shell/preview.h"
#include "shell/settings.h"
#include "state/options.h"

#include <cctype>
#include <cstdio>

namespace {

bool isBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// atoi's reading of a window id, made safe: past 32 bits or negative means none.
uint32_t readWindowId(const std::string& text)
{
    size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        i++;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); i++) {
        value = value * 10 + uint64_t(text[i] - '0');
        if (value > UINT32_MAX)
            return 0;
    }
    return negative ? 0 : uint32_t(value);
}

}  // namespace

CommandLine parseCommandLine(const std::string& line)
{
    std::string s = line;
    if (!s.empty() && (s[0] == '/' || s[0] == '-'))
        s.erase(0, 1);
    CommandLine result;
    if (s.size() >= 2 && (s[1] == ' ' || s[1] == ':')) {
        result.hasParent = true;
        result.parentWindow = readWindowId(s.substr(2));
    }
    if (!s.empty())
        result.mode = char(std::tolower(static_cast<unsigned char>(s[0])));
    return result;
}

std::string modeHint(const std::string& line)
{
    const char mode = parseCommandLine(line).mode;
    if (mode == 'a' || mode == 'c' || mode == 'p' || mode == 's')
        return "";
    // One line whatever the arguments hold.
    std::string shown = line;
    for (char& c : shown)
        if (std::iscntrl(static_cast<unsigned char>(c)))
            c = '?';
    const std::string what = mode == 0 ? "no mode given" : "unknown mode \"" + shown + "\"";
    return "marbleflow: " + what +
           "; the modes are /s (full screen), /c (settings), /p WINDOW (preview), /a (password); --help lists the "
           "rest";
}

int runEntry(const std::string& line)
{
    const CommandLine command = parseCommandLine(line);
    loadSettings();
    // The run reads the stored choices again at every image reload.
    optionsReloadHook = loadSettings;
    // X has no active window of the calling thread: without a parent on the
    // command line the dialog and the message stand alone.
    const uint32_t parent = command.hasParent ? command.parentWindow : 0;
    switch (command.mode) {
    case 'a':
        return runPasswordMessage(parent);
    case 'c':
        loadSettings();
        return runConfigDialog(parent);
    case 'p':
        return runPreview(parent);
    case 's':
        return runFullScreen();
    default:
        // The system's own callers rely on such a line ending at once with 0;
        // a person who typed it learns what would have worked.
        std::fprintf(stderr, "%s\n", modeHint(line).c_str());
        return 0;
    }
}
