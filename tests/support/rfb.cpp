// The test VNC client: TCP on the loopback address, RFB 3.8, input messages only.
#include "tests/support/rfb.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// How long receive waits for each chunk of a reply; a server silent that long makes the client
// fail instead of hanging the test.
constexpr int replyTimeoutMs = 5000;

// Reads four bytes most significant first, as RFB sends its 32-bit fields: 00 00 01 00 gives 256.
uint32_t readBigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Writes the low 16 bits of value, high byte first: 1000 becomes 03 E8; higher bits are dropped.
void putBigEndian16(uint8_t* p, int value)
{
    p[0] = uint8_t(value >> 8);
    p[1] = uint8_t(value);
}

int connectOnce(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

RfbClient::RfbClient(int port, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // Retries every 50 ms until the deadline, as the server may still be starting; on timeout
    // socket_ stays -1, so connected() is false.
    while ((socket_ = connectOnce(port)) < 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            failure_ = "no VNC server on 127.0.0.1:" + std::to_string(port);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Its result needs no check here: on failure fail has already closed the socket and set
    // failure_.
    handshake();
}

RfbClient::~RfbClient()
{
    if (socket_ >= 0)
        ::close(socket_);
}

// Sets socket_ to -1 so connected() turns false and the destructor closes nothing twice; returning
// false lets callers write return fail(...).
bool RfbClient::fail(const std::string& why)
{
    failure_ = why;
    if (socket_ >= 0)
        ::close(socket_);
    socket_ = -1;
    return false;
}

bool RfbClient::send(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return rather than a SIGPIPE that would
        // end the test program; partial sends loop until all is out.
        const ssize_t sent = ::send(socket_, bytes, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return fail(std::string("send: ") + std::strerror(errno));
        bytes += sent;
        size -= size_t(sent);
    }
    return true;
}

bool RfbClient::receive(void* data, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(data);
    while (size > 0) {
        pollfd waiting = {socket_, POLLIN, 0};
        // The timeout applies to each wait for data, not to the whole message.
        if (::poll(&waiting, 1, replyTimeoutMs) <= 0)
            return fail("the VNC server did not answer");
        const ssize_t got = ::recv(socket_, bytes, size, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return fail("the VNC server closed the connection");
        bytes += got;
        size -= size_t(got);
    }
    return true;
}

bool RfbClient::handshake()
{
    char version[12];
    if (!receive(version, sizeof version))
        return false;
    // Only the "RFB 003." prefix is checked; the client answers 3.8 whatever minor version was
    // offered.
    if (std::memcmp(version, "RFB 003.", 8) != 0)
        return fail("not an RFB server");
    if (!send("RFB 003.008\n", 12))
        return false;
    uint8_t count = 0;
    if (!receive(&count, 1))
        return false;
    if (count == 0)
        return fail("the VNC server refused the connection");
    // count is a byte, at most 255, so this buffer always holds the list.
    uint8_t types[255];
    if (!receive(types, count))
        return false;
    // Security type 1 is None; its absence from the list means the server demands authentication.
    const uint8_t none = 1;
    if (std::memchr(types, none, count) == nullptr)
        return fail("the VNC server wants authentication");
    uint8_t result[4];
    if (!send(&none, 1) || !receive(result, 4))
        return false;
    if (readBigEndian32(result) != 0)
        return fail("the VNC server refused the security handshake");
    // The ClientInit shared flag: 1 asks the server to keep other clients connected.
    const uint8_t shared = 1;
    // ServerInit: width, height, a 16-byte pixel format, the name's length, the name.
    uint8_t init[24];
    if (!send(&shared, 1) || !receive(init, sizeof init))
        return false;
    width_ = init[0] << 8 | init[1];
    height_ = init[2] << 8 | init[3];
    const uint32_t nameLength = readBigEndian32(init + 20);
    if (nameLength > 4096)
        return fail("the VNC server's name is too long");
    std::string name(nameLength, '\0');
    // The name is read only to consume it, leaving the stream at the server's first normal
    // message.
    return receive(name.data(), name.size());
}

bool RfbClient::pointer(int x, int y, unsigned buttons)
{
    if (!connected())
        return false;
    // PointerEvent, type 5: the button mask, then x and y; pointer(10, 20, 1) sends 05 01 00 0A 00
    // 14.
    uint8_t message[6] = {5, uint8_t(buttons)};
    putBigEndian16(message + 2, x);
    putBigEndian16(message + 4, y);
    return send(message, sizeof message);
}

bool RfbClient::key(uint32_t keysym, bool down)
{
    if (!connected())
        return false;
    // KeyEvent, type 4: the down flag, two padding bytes, the keysym high byte first.
    const uint8_t message[8] = {4, uint8_t(down), 0, 0, uint8_t(keysym >> 24), uint8_t(keysym >> 16),
                                uint8_t(keysym >> 8), uint8_t(keysym)};
    return send(message, sizeof message);
}

// Binding port 0 lets the kernel pick a free port, read back with getsockname before closing;
// another process may take it before the caller's server binds.
int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}
