// Whether an X11 window can be seen, and the sleep until it can.
// Nothing is drawn into a window nobody sees: unmapped, wholly covered, or on
// monitors the screen's power saving has turned off.
#include "platform/visibility.h"

#include "platform/sight.h"
#include "platform/wake.h"

#include <X11/extensions/dpms.h>
#include <poll.h>

#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// How often the monitors' power state is asked for: it sends no events.
constexpr auto powerCheckPeriod = std::chrono::seconds(1);

// The one watched window's state, set by watchVisibility; a null watchedDisplay means nothing is
// watched.
Display* watchedDisplay = nullptr;
Window watchedWindow = 0;
Sight sight;
bool hasDpms = false;
Clock::time_point nextPowerCheck;

// The casts MonitorPower(level) and Coverage(state) below rely on these equalities.
static_assert(DPMSModeOn == int(MonitorPower::on) && DPMSModeStandby == int(MonitorPower::standby) &&
                  DPMSModeSuspend == int(MonitorPower::suspend) && DPMSModeOff == int(MonitorPower::off),
              "MonitorPower follows the extension's numbers");
static_assert(VisibilityUnobscured == int(Coverage::none) && VisibilityPartiallyObscured == int(Coverage::partial) &&
                  VisibilityFullyObscured == int(Coverage::full),
              "Coverage follows the protocol's numbers");

// Asks DPMS at most once per powerCheckPeriod unless `now` is set; without DPMS, sight keeps the
// power fields watchVisibility reset, which canSee treats as on.
void checkMonitorPower(bool now)
{
    if (!watchedDisplay || !hasDpms || (!now && Clock::now() < nextPowerCheck))
        return;
    nextPowerCheck = Clock::now() + powerCheckPeriod;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    sight.powerAnswered = DPMSInfo(watchedDisplay, &level, &enabled) != 0;
    sight.powerSaving = enabled != 0;
    // A level above off lies outside the enum, so it counts as on instead of being cast.
    sight.power = level <= DPMSModeOff ? MonitorPower(level) : MonitorPower::on;
}

}  // namespace

void watchVisibility(Display* display, Window window, bool viewable)
{
    watchedDisplay = display;
    watchedWindow = window;
    sight = Sight();
    // Coverage starts as none: until a VisibilityNotify arrives, the window is taken as uncovered.
    sight.mapped = viewable;
    int eventBase = 0, errorBase = 0;
    hasDpms = DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display);
    checkMonitorPower(true);
    // The pipe lets a signal handler cut sleepOnConnection short.
    openWakePipe();
}

bool watchingVisibility()
{
    return watchedDisplay != nullptr;
}

void noteVisibility(const XEvent& event)
{
    if (!watchedDisplay || event.xany.window != watchedWindow)
        return;
    switch (event.type) {
    case MapNotify:
        sight.mapped = true;
        break;
    case UnmapNotify:
        sight.mapped = false;
        break;
    case VisibilityNotify:
        // The protocol's state numbers equal Coverage's, as the static_assert checks.
        sight.coverage = Coverage(event.xvisibility.state);
        break;
    default:
        break;
    }
}

bool watchedWindowSeen()
{
    if (!watchedDisplay)
        return true;
    checkMonitorPower(false);
    return canSee(sight);
}

void askMonitorPower()
{
    checkMonitorPower(true);
}

bool sleepOnConnection()
{
    if (!watchedDisplay)
        return false;
    pollfd waits[2] = {{ConnectionNumber(watchedDisplay), POLLIN, 0}, {wakeReadEnd(), POLLIN, 0}};
    // Without a pipe (it failed to open), only the connection is polled.
    const int count = wakeReadEnd() >= 0 ? 2 : 1;
    const auto period = std::chrono::duration_cast<std::chrono::milliseconds>(powerCheckPeriod);
    // An interrupting signal is not a failure: the caller looks again at what woke it.
    if (poll(waits, nfds_t(count), int(period.count())) < 0 && errno != EINTR)
        return false;
    // The pipe is emptied each time, so that old bytes do not wake the next sleep at once.
    drainWakePipe();
    return true;
}

void stopWatchingVisibility()
{
    // sight is left as it was; watchVisibility resets it.
    watchedDisplay = nullptr;
    watchedWindow = 0;
    closeWakePipe();
}
