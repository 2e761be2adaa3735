// Programs a test starts, and the only way a test signals a process. Each
// program runs in a process group of its own, which ends with it; a signal goes
// only to a process below this test process whose pid and start time are the
// ones first seen (never 0, 1 or a negative id: kill(0) would reach the test
// runner's whole group). Numbers that other programs leave in files are read
// strictly: an empty or partial file is a test failure, never 0.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Whether a program is on PATH.
bool haveProgram(const std::string& name);

// A prefix for a shell command under which file permissions hold also when the
// tests run as root: root without its power to override them (setpriv drops
// CAP_DAC_OVERRIDE and CAP_DAC_READ_SEARCH from what the command may hold);
// "" for any other user.
std::string withFilePermissions();

// Polls `done` every 20 ms until it holds or `seconds` have passed, stretched by
// programTimeScale: what a test waits for is mostly a program it started, slower
// in the sanitizer build.
bool waitFor(double seconds, bool (*done)(const void*), const void* context);

template <typename Condition>
bool waitUntil(double seconds, Condition condition)
{
    return waitFor(
        seconds, [](const void* c) { return (*static_cast<const Condition*>(c))(); }, &condition);
}

// A process as first seen: its pid and its start time (clock ticks after boot,
// /proc/PID/stat), which a later process given the same pid does not share.
struct ProcessIdentity {
    pid_t pid = 0;
    unsigned long long startTime = 0;
};

// The identity of process `pid` now, or nothing when there is none (or it is 0,
// 1 or negative).
std::optional<ProcessIdentity> identify(pid_t pid);

// The time from the start of `earlier` to the start of `later`, in seconds (to
// the clock tick, a hundredth of a second).
double secondsBetweenStarts(const ProcessIdentity& earlier, const ProcessIdentity& later);

// Whether `who` still runs, or has ended without being reaped yet.
bool exists(const ProcessIdentity& who);

// Sends `signal` to `who`; refused (false, with the reason in *refusal) unless
// it is still that process and a descendant of this test process.
bool signalProcess(const ProcessIdentity& who, int signal, std::string* refusal = nullptr);

// The processor time process `pid` has used so far, user and system, in clock
// ticks (from /proc; -1 once it has ended).
long processorTicks(pid_t pid);

// The processes below this test process whose name (/proc/PID/comm) is `name`.
std::vector<ProcessIdentity> descendantsNamed(const std::string& name);

// Waits up to `seconds` for `path` to hold one whole line (ending in a newline)
// that is a decimal number from `low` to `high`. Returns it, or adds a test
// failure that names the file and what it held and returns nothing.
std::optional<long> readNumberFile(const std::string& path, double seconds, long low, long high);
// The same for any one whole line, returned without its newline.
std::optional<std::string> readLineFile(const std::string& path, double seconds);

// A program started through /bin/sh -c in a process group of its own (with
// `ownSession`, a session of its own). It is this process's child, so its pid is
// known at once and stays its own until the object reaps it, when it ends it
// and every process left in its group (and session).
class StartedProgram {
public:
    explicit StartedProgram(const std::string& command, bool ownSession = false);
    ~StartedProgram();
    StartedProgram(const StartedProgram&) = delete;
    StartedProgram& operator=(const StartedProgram&) = delete;

    // False when it could not be started (a test failure says why).
    bool started() const { return identity_.pid > 0; }
    pid_t pid() const { return identity_.pid; }
    const ProcessIdentity& identity() const { return identity_; }
    bool finished() const;
    // Its exit status, 128 + N when signal N ended it, or -1 if it goes on for
    // `seconds` (stretched by programTimeScale).
    int exitStatus(double seconds) const;
    // Whether every other process of its group has ended too, waiting up to `seconds`.
    bool groupEnded(double seconds) const;
    // Sends `signal` to the program itself; a refusal or failure is a test failure.
    bool signal(int signal) const;
    // SIGTERM to its group, up to `grace` seconds for the program to end, then
    // SIGKILL to whatever is left of the group (and session); reaps it.
    void end(double grace = 1);

private:
    ProcessIdentity identity_;
    bool ownSession_;
    mutable std::optional<int> status_;
    bool reaped_ = false;
};

// Makes this test process the reaper of every orphan below it, and ends what a
// test leaves running when it ends, fails, is interrupted or runs out of time.
// Called once by the test entry.
void guardStartedPrograms();
