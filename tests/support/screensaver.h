// The screensaver as a separate process, with its settings, lock and home in a
// test's own folder.
#pragma once

#include "tests/support/engine_fixture.h"
#include "tests/support/process.h"

#include <memory>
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
// its own shell; its stderr goes to home.file(name + ".err"). Ended with the
// object, and everything it started, if it is still running.
class BackgroundRun {
public:
    BackgroundRun(const TempDir& home, const std::string& name, const std::string& display,
                  const std::string& arguments, const std::string& setUp = "");

    bool finished() const { return program_.finished(); }
    // The exit status (128 + N for signal N), or -1 if it goes on for `seconds`.
    int exitStatus(double seconds = 10) const { return program_.exitStatus(seconds); }
    int pid() const { return program_.pid(); }
    // Sends `signal` to the screensaver (a test failure when refused).
    bool signal(int signal) const { return program_.signal(signal); }
    // The processor time it has used so far, user and system, in clock ticks
    // (from /proc; -1 once it has ended).
    long cpuTicks() const;
    // What it wrote on stderr; once it has ended, all of it.
    std::string errors() const;

private:
    const TempDir& home_;
    std::string name_;
    StartedProgram program_;
};
