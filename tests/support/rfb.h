// The few messages of the RFB (VNC) protocol that send input: enough to move a
// VNC server's pointer, click and press keys. Debian has no scriptable VNC
// client; wayvnc turns these into Wayland input on a headless compositor.
#pragma once

#include <cstdint>
#include <string>

class RfbClient {
public:
    // Connects to 127.0.0.1:`port`, retrying for up to `seconds` while the
    // server comes up, and shakes hands (version 3.8, no authentication).
    // Leaves connected() false, with the reason in failure(), when that fails.
    RfbClient(int port, double seconds);
    ~RfbClient();
    RfbClient(const RfbClient&) = delete;
    RfbClient& operator=(const RfbClient&) = delete;

    bool connected() const { return socket_ >= 0; }
    const std::string& failure() const { return failure_; }
    // The server's frame size, from its ServerInit.
    int width() const { return width_; }
    int height() const { return height_; }

    // A PointerEvent: the pointer at (x, y) with `buttons` down (bit 0 left,
    // bit 1 middle, bit 2 right). Returns whether it was sent whole.
    bool pointer(int x, int y, unsigned buttons);
    // A KeyEvent: the X keysym `keysym` going down or up.
    bool key(uint32_t keysym, bool down);
    // A key pressed and released.
    bool tap(uint32_t keysym) { return key(keysym, true) && key(keysym, false); }

private:
    bool handshake();
    bool send(const void* data, size_t size);
    bool receive(void* data, size_t size);
    bool fail(const std::string& why);

    int socket_ = -1;
    int width_ = 0;
    int height_ = 0;
    std::string failure_;
};

// A TCP port on 127.0.0.1 that was free a moment ago (0 if none could be had),
// for a server the test starts next.
int freeLoopbackPort();
