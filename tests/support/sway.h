// A headless sway with Xwayland for the tests of the full-screen run on a
// Wayland desktop, stopped with the object. Sway refuses to run as root and its
// Xwayland refuses another user's clients, so when the tests run as root the
// session and everything started in it run as the unprivileged `nobody`.
#pragma once

#include "tests/support/engine_fixture.h"
#include "tests/support/process.h"

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One output as the compositor shows it: rows of 8-bit RGB.
struct Screenshot {
    int width = 0;
    int height = 0;
    std::string rgb;  // empty when it could not be taken
};

struct OutputSize {
    int width;
    int height;
    double scale = 1;  // sway's output scale, whole or fractional
};

class HeadlessSway {
public:
    // Starts sway with one headless output of each size and scale, HEADLESS-1, -2, ...,
    // side by side from the left, over a magenta background (which the screensaver never paints:
    // its channels stop at 252), and waits until the background shows.
    // Leaves running() false, with the reason in failure(), when it cannot.
    explicit HeadlessSway(const std::vector<OutputSize>& outputs);
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    bool running() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // A file in the session's folder: the XDG_RUNTIME_DIR, HOME and
    // XDG_CONFIG_HOME of everything run in it, writable by its user.
    std::string file(const std::string& name) const { return dir_.file(name); }
    // The screensaver, copied into that folder so the user can run it.
    std::string screensaver() const { return dir_.file("marbleflow"); }

    // Runs `command` (shell syntax) in the session, as its user, in its folder,
    // with WAYLAND_DISPLAY, DISPLAY and SWAYSOCK set; returns its exit status.
    int run(const std::string& command) const;
    // Starts `command`, one simple command, the same way in the background
    // under `name`, in place of the shell so that it is the program we keep; its
    // standard error goes to name.err. Ended with the session if still running.
    void start(const std::string& name, const std::string& command);
    // What a program of the session (swayidle) runs to start `command` under
    // `name` for the test to follow: it records the pid in name.pid, standard
    // error in name.err and the exit status in name.status once it ends.
    std::string recordedCommand(const std::string& name, const std::string& command) const;
    // Waits up to `seconds` for such a recorded program to have started; false,
    // with a test failure, when its pid does not come.
    bool waitForRecorded(const std::string& name, double seconds);
    bool finished(const std::string& name) const;
    // The program as it was started (pid and start time).
    ProcessIdentity identity(const std::string& name) const;
    // The exit status of `name`, or -1 if it goes on for `seconds`.
    int exitStatus(const std::string& name, double seconds) const;
    // Sends `signal` to `name` (a test failure when refused).
    bool signal(const std::string& name, int signal) const;
    std::string errors(const std::string& name) const { return readFile(file(name + ".err")); }

    // Output `name` ("HEADLESS-1", ...) through grim.
    Screenshot screenshot(const std::string& name) const;
    // The compositor, and its Xwayland (pid 0 while none runs).
    ProcessIdentity sway() const { return sway_ ? sway_->identity() : ProcessIdentity{}; }
    ProcessIdentity xwayland() const;
    // The compositor's socket, for a connection made outside the session.
    std::string waylandSocket() const { return file(waylandDisplay_); }
    // Ends sway's own wallpaper program (swaybg), whose surface would lie
    // above a background started later, and waits until output 1 no longer
    // shows it; false, with a test failure, when it cannot.
    bool endWallpaper();
    // Starts wayvnc on a free port of 127.0.0.1 and returns it (0 on failure):
    // its virtual pointer and keyboard are the session's only input devices.
    int startVnc();

private:
    std::string inSession(const std::string& command) const;

    TempDir dir_;
    std::string failure_;
    std::string asUser_;  // the setpriv prefix, empty when we are not root
    std::string waylandDisplay_;
    std::string xDisplay_;
    std::string swaySocket_;
    std::map<std::string, std::unique_ptr<StartedProgram>> started_;
    std::map<std::string, ProcessIdentity> recorded_;
    std::unique_ptr<StartedProgram> sway_;
};

// Readies `dir` for a session of a compositor started by a test: each of
// `programs` must be installed; when the tests run as root, `asUser` becomes
// the prefix that runs a command as `nobody` (sway and its Xwayland refuse
// root and other users' clients) and the folder is given to nobody. False,
// with the reason in `failure`, when that cannot be.
bool prepareSession(std::initializer_list<const char*> programs, const TempDir& dir, std::string& asUser,
                    std::string& failure);

// Single-quotes `text` for the shell.
std::string shellQuote(const std::string& text);
