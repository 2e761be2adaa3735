// A connection to a Wayland compositor handed to a program as WAYLAND_SOCKET,
// as a lock-screen host hands one to its plugins: one end of a socket pair
// for the program, the other relayed (bytes and the file descriptors they
// carry) to the compositor's socket by a thread of the test, until the test
// closes it, which the program sees as its compositor going away.
#pragma once

#include <string>
#include <thread>

class WaylandRelay {
public:
    // Connects to the compositor's socket at `path`. Leaves connected() false,
    // with the reason in failure(), when that fails.
    explicit WaylandRelay(const std::string& path);
    ~WaylandRelay();
    WaylandRelay(const WaylandRelay&) = delete;
    WaylandRelay& operator=(const WaylandRelay&) = delete;

    bool connected() const { return programEnd_ >= 0; }
    const std::string& failure() const { return failure_; }
    // The program's end, inherited by programs started from now on: its number
    // is what WAYLAND_SOCKET names. Let go of it with programStarted().
    int programEnd() const { return programEnd_; }
    // Closes this process's copy of the program's end, once the program holds it.
    void programStarted();
    // Closes the relay: the program's connection ends.
    void close();

private:
    void relay();

    int compositor_ = -1;
    int ours_ = -1;
    int programEnd_ = -1;
    int stopPipe_[2] = {-1, -1};
    std::thread thread_;
    std::string failure_;
};
