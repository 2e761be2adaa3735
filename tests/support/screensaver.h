// The screensaver as a separate process, with its settings, lock and home in a
// test's own folder.
#pragma once

#include "tests/support/engine_fixture.h"

#include <string>

// The environment for a run whose settings, lock and home live in `home`:
// "cd HOME && VAR=... " to put before a command. GTK stays off the session
// bus and the accessibility bus, which a test machine does not have.
std::string screensaverEnvironment(const TempDir& home);

// A test of the screensaver as a program: settings, lock and home in `home`.
class ScreensaverTest : public testing::Test {
protected:
    std::string environment() const { return screensaverEnvironment(home); }
    // Runs the screensaver synchronously on `display` (none when ""); returns its
    // exit status, with its stderr in `errors`.
    int runNow(const std::string& arguments, const std::string& display = "");
    TempDir home;
    std::string errors;
};

// The screensaver started in the background with `arguments` (shell syntax),
// on `display` ("" for none), after `setUp` (shell commands, e.g. a ulimit) in
// its own shell; its stderr goes to home.file(name + ".err"). Killed with the
// object if it is still running.
class BackgroundRun {
public:
    BackgroundRun(const TempDir& home, const std::string& name, const std::string& display,
                  const std::string& arguments, const std::string& setUp = "");
    ~BackgroundRun();
    BackgroundRun(const BackgroundRun&) = delete;
    BackgroundRun& operator=(const BackgroundRun&) = delete;

    bool finished() const;
    // The exit status, or -1 if it goes on for `seconds`.
    int exitStatus(double seconds = 10) const;
    int pid() const;
    // The processor time it has used so far, user and system, in clock ticks
    // (from /proc; -1 once it has ended).
    long cpuTicks() const;
    std::string errors() const;

private:
    const TempDir& home_;
    std::string name_;
};
