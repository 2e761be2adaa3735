// The display verbs of the platform contract over the two back ends: X11
// (also through Xwayland) and natively Wayland, chosen when a display opens.
#include "platform/platform.h"

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/signals.h"
#include "platform/wayland_display.h"
#include "platform/window_display.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <vector>

namespace {

enum class Opened { nothing, x11Display, x11Window, wayland };
Opened opened = Opened::nothing;

// xsecurelock's "reset": the run starts its picture afresh at the next pass.
std::atomic<bool> restartAsked{false};

void onRestartSignal(int)
{
    restartAsked.store(true);
}

// Whether the run goes natively on Wayland: as MARBLEFLOW_BACKEND says, or,
// left to us, where a compositor is named and offers the layer shell. A
// compositor tried and taken stays connected for the display. False with a
// reason in `failure` when the back end asked for cannot be had.
bool chooseWayland(bool& wayland, std::string& failure)
{
    const BackendWish wish = backendWish();
    wayland = false;
    switch (wish) {
    case BackendWish::invalid:
        failure = invalidBackendReason(std::getenv("MARBLEFLOW_BACKEND"));
        return false;
    case BackendWish::x11:
        return true;
    case BackendWish::automatic:
        if (!waylandNamedHere())
            return true;
        break;
    case BackendWish::wayland:
        break;
    }
    std::string why;
    wayland = connectWayland(why);
    if (!wayland && wish == BackendWish::wayland) {
        failure = "MARBLEFLOW_BACKEND=wayland: " + why;
        return false;
    }
    return true;
}

}  // namespace

bool openDisplay(int frameWidth, int frameHeight, std::string& failure)
{
    bool wayland = false;
    if (!chooseWayland(wayland, failure))
        return false;
    if (wayland) {
        if (!openWaylandDisplay(WaylandRole::fullScreen, frameWidth, frameHeight, nullptr, failure))
            return false;
        opened = Opened::wayland;
        return true;
    }
    if (!openX11Display(frameWidth, frameHeight, failure))
        return false;
    opened = Opened::x11Display;
    return true;
}

void setSwitchOutCallback(void (*callback)())
{
    if (opened == Opened::wayland)
        setWaylandEndNotice(callback);
    else
        setX11SwitchOutCallback(callback);
}

void closeDisplay()
{
    if (opened == Opened::wayland)
        closeWaylandDisplay();
    else
        closeX11Display();
    opened = Opened::nothing;
}

bool openWindowDisplay(const WindowTarget& target, int frameWidth, int frameHeight, void (*onEnd)(),
                       std::string& failure)
{
    restartAsked.store(false);
    catchSignal(SIGUSR1, onRestartSignal);
    // Only the whole desktop and its background have a Wayland form.
    const bool desktop = target.kind == WindowTarget::rootWindow || target.kind == WindowTarget::background;
    bool wayland = false;
    if (desktop && !chooseWayland(wayland, failure))
        return false;
    if (!desktop && backendWish() == BackendWish::wayland) {
        failure = "MARBLEFLOW_BACKEND=wayland: ";
        failure += target.kind == WindowTarget::givenWindow ? "a window given by its X id needs X11"
                                                            : "a window of its own needs X11 (try --root)";
        return false;
    }
    if (wayland) {
        const WaylandRole role =
            target.kind == WindowTarget::background ? WaylandRole::background : WaylandRole::cover;
        if (!openWaylandDisplay(role, frameWidth, frameHeight, onEnd, failure))
            return false;
        opened = Opened::wayland;
        return true;
    }
    if (!openX11WindowDisplay(target, frameWidth, frameHeight, onEnd, failure))
        return false;
    opened = Opened::x11Window;
    return true;
}

bool restartRequested()
{
    return restartAsked.exchange(false);
}

void setWindowCaption(const std::string& text)
{
    std::vector<std::string> lines;
    size_t from = 0;
    while (from < text.size()) {
        const size_t end = text.find('\n', from);
        lines.push_back(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
        from = end == std::string::npos ? text.size() : end + 1;
    }
    if (opened == Opened::wayland)
        setWaylandCaption(lines);
    else
        setX11WindowCaption(lines);
}

void closeWindowDisplay()
{
    if (opened == Opened::wayland)
        closeWaylandDisplay();
    else
        closeX11WindowDisplay();
    opened = Opened::nothing;
}

bool canBeSeen()
{
    switch (opened) {
    case Opened::x11Display:
        return x11DisplaySeen();
    case Opened::x11Window:
        return x11WindowSeen();
    case Opened::wayland:
        return waylandSeen();
    case Opened::nothing:
        break;
    }
    return true;
}

void waitUntilSeen()
{
    switch (opened) {
    case Opened::x11Display:
        waitUntilX11DisplaySeen();
        break;
    case Opened::x11Window:
        waitUntilX11WindowSeen();
        break;
    case Opened::wayland:
        waitUntilWaylandSeen();
        break;
    case Opened::nothing:
        break;
    }
}
