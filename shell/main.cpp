// The screensaver's entry point.
// The arguments, joined by blanks, stand for the command line the screensaver
// is started with.
#include "shell/entry.h"

#include <string>

int main(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; i++) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return runEntry(line);
}
