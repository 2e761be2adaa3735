// The display mode's command line: parsing, the overrides of the stored
// settings, and the hand-over to the run or the daemon list edit.
#include "shell/display_options.h"

#include "engine/window_run.h"
#include "shell/about.h"
#include "shell/daemon_list.h"
#include "shell/picture_check.h"
#include "shell/settings.h"
#include "state/options.h"

#include <cstdio>
#include <cstdlib>

// Parses the display mode's option words into a DisplayCommand, then either answers at once
// (usage, version, picture check, daemon list edit) or works out where to draw and starts the run.
// The run's overrides go into SettingOverrides during parsing. keepOverridesOverReloads stores
// them in runOverrides and sets optionsReloadHook to one of two reload functions, so every later
// reload lays them again over the stored settings or over the defaults. overrideWords turns a
// SettingOverrides back into words that parseDisplayCommand reads to the same result.
const char* const displayUsage =
    "usage: marbleflow --window    try it: the picture in a window of its own\n"
    "       marbleflow /s          run it full screen, until a key, a click or a pointer move\n"
    "       marbleflow /c          choose its picture and options, stored for every run\n"
    "       marbleflow [options]   the display mode, as a screensaver daemon runs it\n"
    "The modes: /s full screen, /c settings, /p WINDOW preview in the X window WINDOW, /a password;\n"
    "the letter in either case, after / or - or alone.\n"
    "Where to draw (one dash or two):\n"
    "  --root               on $XSCREENSAVER_WINDOW when set, else on the root window\n"
    "  --window-id ID       on the window ID (hex 0x... or decimal); wins over --root\n"
    "  --window             on a 640 x 480 window of its own (the default)\n"
    "  --background         as a living wallpaper: below every window on each Wayland output\n"
    "                       (the root window on X11); input does not end it\n"
    "  --display D          on the X display D instead of $DISPLAY\n"
    "  --fps, --no-fps      show (or not) the passes per second and the processor load\n"
    "  --delay MICROSECONDS the time between passes, 1000 to 1000000 (16667: 60 a second);\n"
    "                       the presets' own rates slow down or speed up alike\n"
    "  --mono, --install, --noinstall, --visual V\n"
    "                       accepted; Marbleflow draws in true colour with the window's own visual\n"
    "Settings for this run only, over the stored ones (two dashes):\n"
    "  --no-stored-settings                  over the defaults instead: the stored ones are not read\n"
    "  --image PATH, --no-image              the picture to start from, or none\n"
    "  --random-palettes, --no-random-palettes\n"
    "  --shapes, --no-shapes\n"
    "  --random-effects, --no-random-effects\n"
    "  --random-views, --no-random-views\n"
    "  --fast, --no-fast\n"
    "  --presets, --no-presets\n"
    "Other:\n"
    "  --check-image PATH          whether the picture at PATH loads: its size and format, or why not\n"
    "  --add-to-xscreensaver       put Marbleflow at the top of the programs: list in ~/.xscreensaver\n"
    "  --remove-from-xscreensaver  take that line out again\n"
    "  --help, -help, -h           this text\n"
    "  --version                   the version, the maintainer and where to report bugs\n"
    "On a Wayland desktop whose compositor offers the layer shell (sway, KDE Plasma, Hyprland ...),\n"
    "/s, --root and --background draw natively; MARBLEFLOW_BACKEND=x11 or =wayland chooses.\n";

namespace {

// The names that optionName accepts after a single dash; every other option needs two. "h" and
// "help" are here, so "-h" reaches the option parser instead of the mode-letter line.
const char* const stockOptions[] = {"root", "window", "window-id", "mono", "install", "noinstall", "visual", "fps",
                                    "no-fps", "display", "delay",
                                    // what every display mode answers, and the usual short form
                                    "help", "h"};

// The overrides of this run, laid again over every re-read of the settings.
SettingOverrides runOverrides;

// loadSettings resets the options and reads the file first, so the overrides applied after it win;
// applied in the other order, the file would overwrite them.
void reloadWithOverrides()
{
    loadSettings();
    applyOverrides(runOverrides);
}

// Under the settings app, the command line is the whole truth: the defaults of
// a fresh account under it, the settings file never opened. Its picture
// control left empty passes nothing and means no picture, so no picture is
// the default here (not a file named "None").
void defaultsWithOverrides()
{
    resetOptions();
    imagePath = "";
    usePreset = 0;
    applyOverrides(runOverrides);
}

// A whole decimal number from `low` to `high`, nothing else.
bool parseNumber(const std::string& text, int32_t low, int32_t high, int32_t& value)
{
    // The ten-digit cap keeps the int64 accumulator from overflowing, since 9999999999 fits. Signs
    // and blanks fail the digit test, so "-5" and " 5" are refused. Leading zeros pass: "016667"
    // reads as 16667.
    if (text.empty() || text.size() > 10)
        return false;
    int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        number = number * 10 + (c - '0');
    }
    if (number < low || number > high)
        return false;
    value = int32_t(number);
    return true;
}

// Pairs the on and off word of one setting with a pointer to its member in SettingOverrides, so
// setSwitch and overrideWords work from one table.
struct SwitchOption {
    const char* on;
    const char* off;
    std::optional<int32_t> SettingOverrides::*field;
};

// setSwitch writes 1 for the first word and 0 for the second. overrideWords maps 1 back to the
// first word and any other value to the second.
const SwitchOption switchOptions[] = {
    {"random-palettes", "no-random-palettes", &SettingOverrides::randPallete},
    {"shapes", "no-shapes", &SettingOverrides::drawRandShape},
    {"random-effects", "no-random-effects", &SettingOverrides::randEffect},
    {"random-views", "no-random-views", &SettingOverrides::randView},
    {"fast", "no-fast", &SettingOverrides::fastChange},
    {"presets", "no-presets", &SettingOverrides::usePreset},
};

bool isStock(const std::string& name)
{
    for (const char* stock : stockOptions)
        if (name == stock)
            return true;
    return false;
}

// The option's name without its dashes, or "" when the word is no option we
// could read: stock ones take one dash or two, the others two.
std::string optionName(const std::string& word)
{
    // After two dashes any name passes, and parseDisplayCommand rejects the unknown ones. "--"
    // alone is too short and gives "", which then fails as an unknown option. A single dash passes
    // only before a stock name, so "-image" gives "".
    if (word.size() > 2 && word.compare(0, 2, "--") == 0)
        return word.substr(2);
    if (word.size() > 1 && word[0] == '-' && isStock(word.substr(1)))
        return word.substr(1);
    return "";
}

bool setSwitch(const std::string& name, SettingOverrides& overrides)
{
    // The first entry whose on or off word matches is written and ends the search; with no match
    // the overrides stay untouched.
    for (const SwitchOption& option : switchOptions) {
        if (name == option.on)
            overrides.*option.field = 1;
        else if (name == option.off)
            overrides.*option.field = 0;
        else
            continue;
        return true;
    }
    return false;
}

}  // namespace

bool goesToOptionParser(const std::string& firstWord)
{
    // Unlike optionName, a bare "--" (size 2) counts here, so it reaches the parser and is
    // reported there as an unknown option.
    if (firstWord.size() >= 2 && firstWord.compare(0, 2, "--") == 0)
        return true;
    return firstWord.size() > 1 && firstWord[0] == '-' && isStock(firstWord.substr(1));
}

bool parseWindowId(const std::string& text, uint32_t& id)
{
    // The "0x" prefix counts only with something after it. "0x" alone is read as decimal and fails
    // on the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const size_t digitsFrom = hex ? 2 : 0;
    // Empty digits are refused. The caps of 8 hex or 10 decimal digits keep the uint64 value from
    // overflowing inside the loop; range is checked after it.
    if (text.size() <= digitsFrom || text.size() - digitsFrom > (hex ? 8 : 10))
        return false;
    uint64_t value = 0;
    for (size_t i = digitsFrom; i < text.size(); i++) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        value = value * (hex ? 16 : 10) + uint64_t(digit);
    }
    // Zero is refused in either base ("0", "0x0"). A ten-digit decimal such as "4294967296" passes
    // the length cap but fails here.
    if (value == 0 || value > UINT32_MAX)
        return false;
    id = uint32_t(value);
    return true;
}

bool parseDisplayCommand(const std::vector<std::string>& words, DisplayCommand& command, std::string& error,
                         bool& usage)
{
    // Starts from a fresh command, so nothing from an earlier parse carries over.
    command = DisplayCommand();
    bool windowIdGiven = false;
    // Every error prints the usage text after it, except a bad window id, where runDisplayCommand
    // prints only the error line.
    usage = true;
    for (size_t i = 0; i < words.size(); i++) {
        const std::string name = optionName(words[i]);
        // The value options are checked for a following word before dispatch, so each words[++i]
        // below stays in range.
        const bool takesValue = name == "window-id" || name == "visual" || name == "display" || name == "image" ||
                                name == "delay" || name == "check-image";
        if (takesValue && i + 1 >= words.size()) {
            error = words[i] + " needs a value";
            return false;
        }
        if (name == "root") {
            command.rootAsked = true;
            // Once --window-id has been seen, --root, --window and --background no longer change
            // the target, in either order. "--window-id 0x2a --root" still draws on 0x2a;
            // rootAsked is cleared after the loop.
            if (!windowIdGiven)
                command.target.kind = WindowTarget::rootWindow;
        } else if (name == "window") {
            command.rootAsked = false;
            if (!windowIdGiven)
                command.target.kind = WindowTarget::ownWindow;
        } else if (name == "background") {
            command.rootAsked = false;
            if (!windowIdGiven)
                command.target.kind = WindowTarget::background;
        } else if (name == "window-id") {
            // Consumes the value word, so the loop skips it.
            const std::string& value = words[++i];
            if (!parseWindowId(value, command.target.window)) {
                error = words[i - 1] + " takes a window id, 0x and hex digits or decimal, not 0: \"" + value + "\"";
                usage = false;
                return false;
            }
            windowIdGiven = true;
            command.target.kind = WindowTarget::givenWindow;
        } else if (name == "display") {
            command.target.displayName = words[++i];
        } else if (name == "visual") {
            ++i;  // the window's own visual is used whatever is named
        } else if (name == "mono" || name == "install" || name == "noinstall") {
            // Nothing to do for a true-colour program.
        } else if (name == "fps" || name == "no-fps") {
            // Of --fps and --no-fps, the last one given decides.
            command.showFps = name == "fps";
        } else if (name == "image") {
            command.overrides.imagePath = words[++i];
        } else if (name == "no-image") {
            // The empty path stands for no picture: applyOverrides writes it to imagePath, and
            // overrideWords turns it back into --no-image.
            command.overrides.imagePath = "";
        } else if (name == "delay") {
            int32_t delay = 0;
            // The range comes from minPassDelay and maxPassDelay; signs and non-digits are refused
            // too.
            if (!parseNumber(words[++i], minPassDelay, maxPassDelay, delay)) {
                error = words[i - 1] + " takes the microseconds between passes, 1000 to 1000000: \"" + words[i] + "\"";
                return false;
            }
            command.overrides.passDelay = delay;
        } else if (name == "no-stored-settings") {
            command.storedSettings = false;
        } else if (setSwitch(name, command.overrides)) {
        } else if (name == "help" || name == "h") {
            // The last action option given wins: "--version --help" prints the usage.
            command.action = DisplayCommand::help;
        } else if (name == "check-image") {
            command.action = DisplayCommand::checkImage;
            command.checkedPicture = words[++i];
        } else if (name == "version") {
            command.action = DisplayCommand::version;
        } else if (name == "add-to-xscreensaver") {
            command.action = DisplayCommand::addToList;
        } else if (name == "remove-from-xscreensaver") {
            command.action = DisplayCommand::removeFromList;
        } else {
            error = "unknown option \"" + words[i] + "\"";
            return false;
        }
    }
    // The root lookup is skipped, so $XSCREENSAVER_WINDOW cannot replace the window that
    // --window-id named.
    if (windowIdGiven)
        command.rootAsked = false;
    return true;
}

WindowTarget resolveRootTarget(const char* environment, std::string& warning)
{
    WindowTarget target;
    target.kind = WindowTarget::rootWindow;
    // Unset or empty: the root window, with no warning.
    if (!environment || !*environment)
        return target;
    // Uses the same reading as --window-id: "0x1c00007" names that window, while "abc" leaves the
    // root window and sets the warning.
    if (parseWindowId(environment, target.window))
        target.kind = WindowTarget::givenWindow;
    else
        warning = std::string("XSCREENSAVER_WINDOW is no window id (\"") + environment +
                  "\"): drawing on the root window";
    return target;
}

void applyOverrides(const SettingOverrides& overrides)
{
    // A set path replaces imagePath even when it is empty; an unset one leaves imagePath as it
    // stands.
    if (overrides.imagePath)
        imagePath = *overrides.imagePath;
    // Pairs of references, so the loop below writes straight into the option globals. Unset
    // optionals leave their globals alone.
    const std::pair<const std::optional<int32_t>&, int32_t&> fields[] = {
        {overrides.randPallete, randPallete}, {overrides.drawRandShape, drawRandShape},
        {overrides.randEffect, randEffect},   {overrides.randView, randView},
        {overrides.fastChange, fastChange},   {overrides.usePreset, usePreset},
        {overrides.passDelay, passDelay},
    };
    for (const auto& [value, field] : fields)
        if (value)
            field = *value;
}

std::vector<std::string> overrideWords(const SettingOverrides& overrides)
{
    std::vector<std::string> words;
    // Writes the picture first, then the switches in table order, then the delay. Any order reads
    // back the same, since each option sets only its own field.
    if (overrides.imagePath && overrides.imagePath->empty())
        words.push_back("--no-image");
    else if (overrides.imagePath)
        words.insert(words.end(), {"--image", *overrides.imagePath});
    for (const SwitchOption& option : switchOptions)
        if (const std::optional<int32_t>& value = overrides.*option.field)
            words.push_back(std::string("--") + (*value == 1 ? option.on : option.off));
    if (overrides.passDelay)
        words.insert(words.end(), {"--delay", std::to_string(*overrides.passDelay)});
    return words;
}

void keepOverridesOverReloads(const SettingOverrides& overrides, bool storedSettings)
{
    // runOverrides must be set before the hook runs, because both reload functions read it.
    // Calling the hook at once puts the overrides into the options before the run starts.
    runOverrides = overrides;
    optionsReloadHook = storedSettings ? reloadWithOverrides : defaultsWithOverrides;
    optionsReloadHook();
}

int runDisplayCommand(const std::vector<std::string>& words)
{
    DisplayCommand command;
    std::string error;
    bool usage = false;
    // On a parse error the exit code is 1, and the usage follows only when parseDisplayCommand
    // asked for it.
    if (!parseDisplayCommand(words, command, error, usage)) {
        std::fprintf(stderr, "marbleflow: %s\n", error.c_str());
        if (usage)
            std::fputs(displayUsage, stderr);
        return 1;
    }
    // Every action except run returns here, before the settings are loaded or optionsReloadHook is
    // set.
    switch (command.action) {
    case DisplayCommand::help:
        std::fputs(displayUsage, stdout);
        return 0;
    case DisplayCommand::version:
        std::fputs(versionText().c_str(), stdout);
        return 0;
    case DisplayCommand::checkImage:
        return runPictureCheck(command.checkedPicture);
    case DisplayCommand::addToList:
        return addToDaemonList();
    case DisplayCommand::removeFromList:
        return removeFromDaemonList();
    case DisplayCommand::run:
        break;
    }
    WindowTarget target = command.target;
    // rootAsked is set only when --root came after --window and --background and no --window-id
    // was given.
    if (command.rootAsked) {
        std::string warning;
        // resolveRootTarget builds a new target, so the --display name is saved and put back on
        // it.
        const std::string displayName = target.displayName;
        target = resolveRootTarget(std::getenv("XSCREENSAVER_WINDOW"), warning);
        target.displayName = displayName;
        if (!warning.empty())
            std::fprintf(stderr, "marbleflow: %s\n", warning.c_str());
    }
    // The settings and overrides are loaded only once the target is settled, just before the run.
    keepOverridesOverReloads(command.overrides, command.storedSettings);
    return runInWindow(target, command.showFps);
}
