// Files replaced whole: never left half-written, and never over a change that
// another program made while we were editing.
#pragma once

#include <cstdint>
#include <string>

// What a file is at one moment, enough to tell that it was rewritten since:
// its device and inode (a rename puts another file there), size, modification
// time, and a hash of its bytes (a rewrite in place of the same size within
// the clock's step of a few milliseconds leaves the time as it was).
struct FileStamp {
    bool exists = false;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t modifiedNs = 0;
    uint64_t contentHash = 0;
    unsigned mode = 0;  // its permission bits
};

// Whether two stamps are of the same file, unchanged.
bool operator==(const FileStamp& a, const FileStamp& b);

// The stamp of `path` now, symbolic links followed, its bytes read (for small
// files such as settings); `exists` false when there is none.
FileStamp stampFile(const std::string& path);

// How a replacement ended.
enum class Replacement {
    done,
    changedMeanwhile,  // `path` no longer had the stamp it was read with: nothing was done
    failed,            // nothing was done, for the reason given
};

// Replaces `path` (no link) by a file holding `text`, keeping its permission
// bits (a new file gets 0666 less the umask): writes a new file beside it,
// flushes it to the disk, checks that `path` still has the stamp `expected` it
// was read with, and renames the new file over it; an empty `text` removes
// `path` after the same check. Refuses a file without write permission (for
// anyone, so also when run as root). Unless it is done, `path` stays as it was
// and no new file is left beside it; `failed` comes with a one-line reason
// (read-only, the folder takes no new file, the disk is full).
Replacement replaceFile(const std::string& path, const std::string& text, const FileStamp& expected,
                        std::string& reason);
