// The version and the maintainer's details the build was given.
#include "shell/about.h"

// The four texts are macros the build must define; without them this does not compile.
const char* const programVersion = MARBLEFLOW_VERSION;
const char* const programMaintainer = MARBLEFLOW_MAINTAINER;
const char* const programHomepage = MARBLEFLOW_HOMEPAGE;
const char* const programBugAddress = MARBLEFLOW_BUG_ADDRESS;

std::string versionText()
{
    // The parts are joined in a fixed order, one a line, so the text always ends in a newline.
    return std::string("Marbleflow Screensaver ") + programVersion + "\nMaintainer: " + programMaintainer +
           "\nHomepage: " + programHomepage + "\nReport bugs to: " + programBugAddress +
           "\nCopyright 2026 The Marbleflow developers; MIT (Expat) licence.\n";
}
