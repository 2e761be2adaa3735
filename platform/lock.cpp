// The single-instance lock.
// An flock that the kernel drops with the process, so a run that crashed or was
// killed never blocks the next one.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

bool acquireRunLock(std::string& failure)
{
    if (lockFile >= 0) {
        failure = "this process already holds the run lock";
        return false;
    }
    const std::string path = lockPath();
    // Read-only is enough for flock; no symlinks, so a shared temporary folder
    // cannot point the lock elsewhere, and the file must be our own.
    const int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    struct stat info;
    if (fd < 0 || fstat(fd, &info) != 0) {
        failure = "cannot open the lock file \"" + path + "\": " + std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return false;
    }
    if (info.st_uid != getuid())
        failure = "the lock file \"" + path + "\" belongs to another user";
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        failure = errno == EWOULDBLOCK ? "another run holds the lock \"" + path + "\""
                                       : "cannot lock \"" + path + "\": " + std::strerror(errno);
    else {
        lockFile = fd;
        return true;
    }
    close(fd);
    return false;
}

void releaseRunLock()
{
    if (lockFile < 0)
        return;
    close(lockFile);
    lockFile = -1;
}
