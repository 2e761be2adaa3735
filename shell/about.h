// Who makes Marbleflow and where to reach them, set when it is built (the
// CMake variables MARBLEFLOW_MAINTAINER, MARBLEFLOW_HOMEPAGE and
// MARBLEFLOW_BUG_ADDRESS), so that a packager sets them in one place.
#pragma once

#include <string>

// The version, as the package and the manual page carry it: "1.0.0.1".
extern const char* const programVersion;
// "Name <address>" of whoever answers for this build.
extern const char* const programMaintainer;
extern const char* const programHomepage;
// Where bugs are reported: an address or a web page.
extern const char* const programBugAddress;

// What --version prints: "Marbleflow Screensaver VERSION" on its first line,
// then the maintainer, the homepage, where to report bugs and the licence,
// one a line.
std::string versionText();
