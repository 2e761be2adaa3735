// The screensaver run as a program, with its settings and lock in the test's own folder.
#pragma once

#include "tests/support/engine_fixture.h"

#include <string>

class ScreensaverTest : public testing::Test {
protected:
    // The shell prefix that moves into the test's folder and points the settings,
    // the lock and $SCREENSAVER there.
    std::string environment() const
    {
        return "cd '" + home.path() + "' && XDG_CONFIG_HOME='" + home.path() + "' XDG_RUNTIME_DIR='" + home.path() +
               "' SCREENSAVER='" SCREENSAVER "' ";
    }
    // Runs the screensaver synchronously on `display` (none when empty); returns
    // its exit status, its stderr in `errors`.
    int runNow(const std::string& arguments, const std::string& display = "")
    {
        const int status =
            runCommand(environment() + (display.empty() ? "env -u DISPLAY" : "DISPLAY=" + display) + " timeout " +
                       std::to_string(int(20 * programTimeScale)) + " '" SCREENSAVER "' " + arguments + " 2>now.err");
        errors = readFile(home.file("now.err"));
        return status;
    }
    TempDir home;
    std::string errors;
};
