// Where the running program lives.
#include "platform/platform.h"

#include <filesystem>

std::string executablePath()
{
    std::error_code failed;
    // /proc/self/exe links to the running executable; when it cannot be read, the result is empty.
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", failed);
    return failed ? std::string() : path.string();
}
