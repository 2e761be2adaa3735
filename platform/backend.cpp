// The choice of a display back end from the environment.
#include "platform/backend.h"

#include <cstdlib>
#include <cstring>

// Null and empty both mean automatic; the match is exact and case-sensitive, so "X11" or "
// wayland" comes back invalid.
BackendWish readBackendWish(const char* value)
{
    if (!value || !*value)
        return BackendWish::automatic;
    if (std::strcmp(value, "x11") == 0)
        return BackendWish::x11;
    if (std::strcmp(value, "wayland") == 0)
        return BackendWish::wayland;
    return BackendWish::invalid;
}

BackendWish backendWish()
{
    return readBackendWish(std::getenv("MARBLEFLOW_BACKEND"));
}

std::string invalidBackendReason(const char* value)
{
    // A null value is quoted as empty, giving "... not \"\"".
    return std::string("MARBLEFLOW_BACKEND must be x11 or wayland, not \"") + (value ? value : "") + "\"";
}

bool waylandNamed(const char* waylandDisplay, const char* waylandSocket)
{
    // Either variable being non-empty is enough: an empty WAYLAND_DISPLAY with WAYLAND_SOCKET set
    // to "3" gives true.
    return (waylandDisplay && *waylandDisplay) || (waylandSocket && *waylandSocket);
}

bool waylandNamedHere()
{
    return waylandNamed(std::getenv("WAYLAND_DISPLAY"), std::getenv("WAYLAND_SOCKET"));
}
