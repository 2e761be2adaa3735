// The single-instance lock.
// An flock that the kernel drops with the process, so a run that crashed or was
// killed never blocks the next one.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

int lockFile = -1;

std::string lockPath()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/Marbleflow Screensaver.lock";
    std::error_code ignored;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ignored);
    if (temp.empty())
        temp = "/tmp";
    return (temp / ("Marbleflow Screensaver-" + std::to_string(getuid()) + ".lock")).string();
}

}  // namespace

bool acquireRunLock()
{
    if (lockFile >= 0)
        return false;
    // Read-only is enough for flock; no symlinks, so a shared temporary folder
    // cannot point the lock elsewhere, and the file must be our own.
    const int fd = open(lockPath().c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || info.st_uid != getuid() || flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    lockFile = fd;
    return true;
}

void releaseRunLock()
{
    if (lockFile < 0)
        return;
    close(lockFile);
    lockFile = -1;
}
