// The screensaver's entry point.
// A first word the option parser knows (--root, -window-id, --help ...) makes
// the display mode's command line; any other is the mode-letter command line,
// the arguments joined by blanks.
#include "shell/display_options.h"
#include "shell/entry.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (!words.empty() && goesToOptionParser(words.front()))
        return runDisplayCommand(words);
    std::string line;
    for (size_t i = 0; i < words.size(); i++) {
        if (i > 0)
            line += ' ';
        line += words[i];
    }
    return runEntry(line);
}
