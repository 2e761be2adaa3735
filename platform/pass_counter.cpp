// The runs' count of passes, shared through a file for whoever watches from outside.
#include "platform/platform.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the count is shared with another process");

namespace {

std::atomic<uint64_t> ownCount{0};

// The count in the first 8 bytes of `path`, set to 0; null with a reason when it cannot be shared.
std::atomic<uint64_t>* sharedCount(const char* path, std::string& failure)
{
    const int file = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) {
        failure = std::strerror(errno);
        return nullptr;
    }
    void* mapped = MAP_FAILED;
    if (ftruncate(file, 0) == 0 && ftruncate(file, sizeof(uint64_t)) == 0)
        mapped = mmap(nullptr, sizeof(uint64_t), PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
    if (mapped == MAP_FAILED)
        failure = std::strerror(errno);
    close(file);
    // The mapping stays for the life of the process.
    return mapped == MAP_FAILED ? nullptr : new (mapped) std::atomic<uint64_t>(0);
}

}  // namespace

std::atomic<uint64_t>& passCounter()
{
    static std::atomic<uint64_t>* const count = [] {
        const char* path = std::getenv("MARBLEFLOW_PASS_COUNTER");
        if (!path || !*path)
            return &ownCount;
        std::string failure;
        if (std::atomic<uint64_t>* shared = sharedCount(path, failure))
            return shared;
        std::fprintf(stderr, "marbleflow: cannot keep the pass count in %s: %s\n", path, failure.c_str());
        return &ownCount;
    }();
    return *count;
}
