// The self-pipe that wakes a display's sleep from a signal handler.
#include "platform/wake.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

int wakePipe[2] = {-1, -1};
// An atomic copy of the write end, which signal handlers read.
std::atomic<int> writeEnd{-1};

static_assert(std::atomic<int>::is_always_lock_free, "wakeSleep runs in signal handlers");

}  // namespace

void openWakePipe()
{
    closeWakePipe();
    // Non-blocking: when the pipe is full, wakeSleep's write fails instead of blocking a handler,
    // and drainWakePipe stops once the pipe is empty.
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    writeEnd.store(wakePipe[1]);
}

int wakeReadEnd()
{
    return wakePipe[0];
}

void wakeSleep()
{
    const int fd = writeEnd.load();
    if (fd >= 0) {
        // errno is kept because a signal handler may interrupt code that is about to read it.
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
        errno = saved;
    }
}

void drainWakePipe()
{
    char buffer[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

void closeWakePipe()
{
    writeEnd.store(-1);
    for (int& fd : wakePipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}
