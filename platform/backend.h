// Which display back end a run takes: X11 (also through Xwayland), or
// natively Wayland. Plain rules over the environment's values, so they can be
// tested without either.
#pragma once

#include <string>

// What MARBLEFLOW_BACKEND asks for.
enum class BackendWish {
    automatic,  // unset or empty: Wayland where a compositor is named and offers the layer shell, else X11
    x11,
    wayland,
    invalid,  // anything else
};

// Reads MARBLEFLOW_BACKEND's value (null when unset): "x11" or "wayland";
// unset or empty is automatic. Pure.
BackendWish readBackendWish(const char* value);

// The wish of this process's environment.
BackendWish backendWish();

// The one-line reason for an invalid MARBLEFLOW_BACKEND `value`. Pure.
std::string invalidBackendReason(const char* value);

// Whether the environment names a Wayland compositor to try: WAYLAND_SOCKET
// or WAYLAND_DISPLAY set and not empty (null when unset). Pure.
bool waylandNamed(const char* waylandDisplay, const char* waylandSocket);

// Whether this process's environment names one.
bool waylandNamedHere();
