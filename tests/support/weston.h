// A headless weston with Xwayland, for the tests of the X11 path on a
// compositor without the layer shell, stopped with the object. Like the
// headless sway, it and everything started in it run as `nobody` when the
// tests run as root.
#pragma once

#include "tests/support/engine_fixture.h"
#include "tests/support/process.h"

#include <map>
#include <memory>
#include <string>

class HeadlessWeston {
public:
    // Starts weston's headless back end (pixman) with one `width` x `height`
    // output and Xwayland, screenshots allowed; waits for its X display.
    // Leaves running() false, with the reason in failure(), when it cannot.
    HeadlessWeston(int width, int height);
    ~HeadlessWeston();
    HeadlessWeston(const HeadlessWeston&) = delete;
    HeadlessWeston& operator=(const HeadlessWeston&) = delete;

    bool running() const { return failure_.empty(); }
    const std::string& failure() const { return failure_; }
    std::string file(const std::string& name) const { return dir_.file(name); }

    // Runs `command` (shell syntax) in the session, as its user, in its folder,
    // with WAYLAND_DISPLAY and DISPLAY set; returns its exit status.
    int run(const std::string& command) const;
    // Starts `command`, one simple command, the same way in the background
    // under `name`; its standard error goes to name.err. Ended with the session.
    void start(const std::string& name, const std::string& command);
    std::string errors(const std::string& name) const { return readFile(file(name + ".err")); }
    // The output as weston's screenshooter takes it: rows of 8-bit RGBA, alpha
    // as the compositor composed it ("" on failure).
    std::string screenshot() const;

private:
    std::string inSession(const std::string& command) const;

    TempDir dir_;
    std::string failure_;
    std::string asUser_;
    std::string xDisplay_;
    int width_, height_;
    std::unique_ptr<StartedProgram> weston_;
    std::map<std::string, std::unique_ptr<StartedProgram>> started_;
};
