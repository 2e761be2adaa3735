// The tests' own syslog, which keeps the logged lines for systemLogLines.
#include "tests/support/system_log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {

std::mutex linesLock;
std::vector<std::string> lines;

}  // namespace

// Takes the place of the C library's syslog (same signature) for the whole test
// program: the linker prefers a definition in the program to the library's.
extern "C" void syslog(int /*priority*/, const char* format, ...)
{
    std::va_list arguments, again;
    va_start(arguments, format);
    va_copy(again, arguments);
    std::string text(size_t(std::max(0, std::vsnprintf(nullptr, 0, format, arguments))), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(arguments);
    const std::lock_guard<std::mutex> guard(linesLock);
    lines.push_back(text);
}

std::vector<std::string> systemLogLines()
{
    const std::lock_guard<std::mutex> guard(linesLock);
    return lines;
}

void clearSystemLog()
{
    const std::lock_guard<std::mutex> guard(linesLock);
    lines.clear();
}
