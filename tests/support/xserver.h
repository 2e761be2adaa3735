// A private Xvfb for tests that need a display, on a display number it picks
// itself; stopped with the object.
#pragma once

#include "tests/support/engine_fixture.h"
#include "tests/support/process.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class XServer {
public:
    // Starts Xvfb with the given arguments (e.g. "-screen 0 1280x1024x24").
    // Leaves running() false when Xvfb is missing or does not come up.
    explicit XServer(const std::string& arguments);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return !display_.empty(); }
    // ":N"
    const std::string& display() const { return display_; }
    // Runs a command with DISPLAY set to this server; returns its exit status.
    int run(const std::string& command) const;
    // What a command run as above prints on stdout ("" when it fails).
    std::string output(const std::string& command) const;
    // Shows a window of another client (xmessage), red, at `geometry` (e.g.
    // "152x112+40+30"); returns its id once it is visible ("" when it is not).
    std::string showOtherWindow(const std::string& geometry) const;
    // The root window as rows of 8-bit RGB, width * height * 3 bytes ("" on failure).
    std::string screenshot(int width, int height) const;
    // Ends the server at once, as a crash would.
    void kill();

private:
    TempDir dir_;
    std::unique_ptr<StartedProgram> server_;
    std::string display_;
    mutable std::vector<std::unique_ptr<StartedProgram>> otherWindows_;
};

// Starts `server` as an Xvfb with `arguments` when every one of `tools` is on
// PATH; returns why a display test cannot run here ("" when it can).
std::string startXServer(std::unique_ptr<XServer>& server, const std::string& arguments,
                         std::initializer_list<const char*> tools);

// The colour of pixel (x, y) of a screenshot as 0xRRGGBB.
unsigned pixelAt(const std::string& rgb, int width, int x, int y);
