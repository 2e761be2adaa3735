// The relay between a program's WAYLAND_SOCKET and the compositor.
#include "tests/support/wayland_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The most file descriptors one Wayland message batch carries (libwayland's own limit).
constexpr size_t maxFds = 28;

// Moves what `from` has to `to`, descriptors included; false once either side is closed.
bool pass(int from, int to)
{
    char data[4096];
    // Room for up to maxFds passed descriptors, aligned for cmsghdr so the CMSG macros can walk
    // it.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * maxFds)];
    iovec io = {data, sizeof data};
    msghdr message = {};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    // MSG_CMSG_CLOEXEC keeps received descriptors out of any program the test starts while they
    // are held here.
    const ssize_t got = recvmsg(from, &message, MSG_CMSG_CLOEXEC);
    // A closed peer (0) or a real error ends the relay; an interrupted or empty read returns true
    // so the loop polls again.
    if (got <= 0)
        return got < 0 && (errno == EINTR || errno == EAGAIN);
    std::vector<int> fds;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
            // The payload length over int size gives the descriptor count; for two descriptors
            // cmsg_len is CMSG_LEN(8), and (CMSG_LEN(8) - CMSG_LEN(0)) / 4 = 2.
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            const int* given = reinterpret_cast<const int*>(CMSG_DATA(c));
            fds.insert(fds.end(), given, given + count);
        }
    // Only the bytes actually read are forwarded, in a single send.
    iovec out = {data, size_t(got)};
    msghdr forward = {};
    forward.msg_iov = &out;
    forward.msg_iovlen = 1;
    alignas(cmsghdr) char outControl[CMSG_SPACE(sizeof(int) * maxFds)];
    if (!fds.empty()) {
        forward.msg_control = outControl;
        // The control length fits the descriptors actually received, not the whole buffer.
        forward.msg_controllen = CMSG_SPACE(sizeof(int) * fds.size());
        cmsghdr* c = CMSG_FIRSTHDR(&forward);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * fds.size());
        std::memcpy(CMSG_DATA(c), fds.data(), sizeof(int) * fds.size());
    }
    // MSG_NOSIGNAL turns a closed peer into an error result instead of a SIGPIPE that would end
    // the test process.
    const ssize_t sent = sendmsg(to, &forward, MSG_NOSIGNAL);
    // The received copies are closed whether or not the send worked, so none leak.
    for (int fd : fds)
        ::close(fd);
    // A short or failed send stops the relay.
    return sent == got;
}

}  // namespace

WaylandRelay::WaylandRelay(const std::string& path)
{
    // Made before the path check, so the destructor closes it on every path.
    compositor_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        failure_ = "socket path too long: " + path;
        return;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // On failure programEnd_ stays -1, so connected() reports false.
    if (compositor_ < 0 || connect(compositor_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        failure_ = "cannot connect to " + path + ": " + std::strerror(errno);
        return;
    }
    int pair[2];
    // The program's end is inherited across exec; ours is not.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
        failure_ = std::string("cannot make the socket pair: ") + std::strerror(errno);
        return;
    }
    ours_ = pair[0];
    // Only our end gets close-on-exec; programEnd_ stays inheritable for the program.
    fcntl(ours_, F_SETFD, FD_CLOEXEC);
    programEnd_ = pair[1];
    // The thread starts last, once every descriptor it polls exists.
    thread_ = std::thread([this] { relay(); });
}

WaylandRelay::~WaylandRelay()
{
    // The thread is joined before the descriptors it polls are closed.
    close();
    // Closes the program's end if it was never handed over.
    programStarted();
    for (int fd : {compositor_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0)
            ::close(fd);
}

void WaylandRelay::programStarted()
{
    if (programEnd_ >= 0)
        ::close(programEnd_);
    // Safe to repeat; afterwards connected() reports false.
    programEnd_ = -1;
}

void WaylandRelay::close()
{
    if (thread_.joinable()) {
        // A byte on the stop pipe wakes the thread's poll.
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(stopPipe_[1], &byte, 1);
        thread_.join();
    }
    // Closing our end after the join makes the program read end of file.
    if (ours_ >= 0)
        ::close(ours_);
    ours_ = -1;
}

void WaylandRelay::relay()
{
    for (;;) {
        pollfd waits[3] = {{ours_, POLLIN, 0}, {compositor_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(waits, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // A stop request wins over data waiting on either socket.
        if (waits[2].revents)
            return;
        // A hang-up also sets revents, so pass() reads 0 and the loop ends.
        if (waits[0].revents && !pass(ours_, compositor_))
            return;
        if (waits[1].revents && !pass(compositor_, ours_))
            return;
    }
}
