// Whole-file replacement: a new file beside the old one, flushed, checked
// against a concurrent rewrite, renamed over it.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// The folder for messages: "." for a bare name, "/" for a file at the root, else all before the
// last slash ("a/b/c" gives "a/b").
std::string folderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Loops over short writes and retries on EINTR; a write of 0 bytes sets ENOSPC so the caller's
// strerror gives a reason, not a stale errno.
bool writeAll(int file, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = write(file, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

// Writes `text` with `mode` into a new file beside `path`; its name, or "" with `reason`.
std::string writeBeside(const std::string& path, const std::string& text, unsigned mode, std::string& reason)
{
    std::string name = path + ".XXXXXX";
    // mkostemp replaces the six X's in place, so it needs a writable copy ending in a NUL.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int file = mkostemp(buffer.data(), O_CLOEXEC);
    if (file < 0) {
        reason = "cannot make a new file in " + folderOf(path) + ": " + std::strerror(errno);
        return "";
    }
    name = buffer.data();
    // The umask would narrow the mode the file had.
    bool written = fchmod(file, mode & 0777) == 0 && writeAll(file, text) && fsync(file) == 0;
    // close may overwrite errno, so the earlier step's error is kept; close's own error is
    // reported only when every earlier step succeeded.
    const int error = errno;
    written = close(file) == 0 && written;
    if (!written) {
        reason = std::string("cannot write the new file beside it: ") + std::strerror(written ? errno : error);
        unlink(name.c_str());
        return "";
    }
    return name;
}

// FNV-1a over the bytes of the open `file` (as far as they can be read).
uint64_t hashOf(int file)
{
    // The 64-bit FNV offset basis; each byte is XORed in, then multiplied by the FNV prime.
    uint64_t hash = 14695981039346656037ull;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(file, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read error ends the hash just as end of file does.
        if (n <= 0)
            return hash;
        for (ssize_t i = 0; i < n; i++)
            hash = (hash ^ uint8_t(buffer[i])) * 1099511628211ull;
    }
}

}  // namespace

// The mode is compared too, so a chmod alone counts as a change; stamps of two missing files are
// equal.
bool operator==(const FileStamp& a, const FileStamp& b)
{
    return a.exists == b.exists && a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modifiedNs == b.modifiedNs && a.contentHash == b.contentHash && a.mode == b.mode;
}

FileStamp stampFile(const std::string& path)
{
    struct stat s {};
    FileStamp stamp;
    // Nonblocking, so a FIFO does not stall the open; where the open fails, stat by path still
    // gives the rest, with contentHash 0.
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (file >= 0 ? fstat(file, &s) != 0 : stat(path.c_str(), &s) != 0) {
        if (file >= 0)
            close(file);
        return stamp;
    }
    // One we cannot read is told apart by the rest.
    if (file >= 0 && S_ISREG(s.st_mode))
        stamp.contentHash = hashOf(file);
    if (file >= 0)
        close(file);
    stamp.exists = true;
    stamp.device = uint64_t(s.st_dev);
    stamp.inode = uint64_t(s.st_ino);
    stamp.size = uint64_t(s.st_size);
    // 12 s and 5 ns gives 12000000005.
    stamp.modifiedNs = int64_t(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    // The type bits are dropped: permission, setuid, setgid and sticky bits remain.
    stamp.mode = unsigned(s.st_mode) & 07777;
    return stamp;
}

Replacement replaceFile(const std::string& path, const std::string& text, const FileStamp& expected,
                        std::string& reason)
{
    // Refused when no write bit is set for anyone, or access reports EACCES or EROFS; other access
    // errors go on to the stamp check.
    if (expected.exists &&
        ((expected.mode & 0222) == 0 || (access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)))) {
        reason = "it is read-only";
        return Replacement::failed;
    }
    if (text.empty()) {
        if (!(stampFile(path) == expected))
            return Replacement::changedMeanwhile;
        if (unlink(path.c_str()) == 0)
            return Replacement::done;
        reason = std::strerror(errno);
        return Replacement::failed;
    }
    unsigned mode = expected.mode;
    if (!expected.exists) {
        // umask can only be read by setting it, so it is restored at once; a mask of 022 gives
        // 0644.
        const mode_t mask = umask(022);
        umask(mask);
        mode = 0666 & ~unsigned(mask);
    }
    const std::string written = writeBeside(path, text, mode, reason);
    if (written.empty())
        return Replacement::failed;
    // The last moment before the rename: another program's save since our read is never overwritten.
    if (!(stampFile(path) == expected)) {
        unlink(written.c_str());
        return Replacement::changedMeanwhile;
    }
    // The new file sits in the same folder, so rename replaces `path` in one step: readers see the
    // old file or the new one.
    if (rename(written.c_str(), path.c_str()) == 0)
        return Replacement::done;
    reason = std::string("cannot put the new file in its place: ") + std::strerror(errno);
    unlink(written.c_str());
    return Replacement::failed;
}
