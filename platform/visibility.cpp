// Whether anything drawn could be seen, and the sleep until it can.
// Nothing is drawn into a window nobody sees: unmapped, wholly covered, or on
// monitors the screen's power saving has turned off.
#include "platform/platform.h"
#include "platform/visibility.h"

#include "platform/sight.h"

#include <X11/extensions/dpms.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// How often the monitors' power state is asked for: it sends no events.
constexpr auto powerCheckPeriod = std::chrono::seconds(1);

Display* watchedDisplay = nullptr;
Window watchedWindow = 0;
Sight sight;
bool hasDpms = false;
Clock::time_point nextPowerCheck;
bool (*takeOwnerEvents)() = nullptr;
bool (*runEnded)() = nullptr;

// The self-pipe that lets a signal handler cut the sleep short.
int wakePipe[2] = {-1, -1};
std::atomic<int> wakeWriteEnd{-1};

void closeWakePipe()
{
    wakeWriteEnd.store(-1);
    for (int& fd : wakePipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
}

void drainWakePipe()
{
    char buffer[64];
    while (wakePipe[0] >= 0 && read(wakePipe[0], buffer, sizeof buffer) > 0) {
    }
}

static_assert(DPMSModeOn == int(MonitorPower::on) && DPMSModeStandby == int(MonitorPower::standby) &&
                  DPMSModeSuspend == int(MonitorPower::suspend) && DPMSModeOff == int(MonitorPower::off),
              "MonitorPower follows the extension's numbers");
static_assert(VisibilityUnobscured == int(Coverage::none) && VisibilityPartiallyObscured == int(Coverage::partial) &&
                  VisibilityFullyObscured == int(Coverage::full),
              "Coverage follows the protocol's numbers");

void checkMonitorPower(bool now)
{
    if (!hasDpms || (!now && Clock::now() < nextPowerCheck))
        return;
    nextPowerCheck = Clock::now() + powerCheckPeriod;
    CARD16 level = DPMSModeOn;
    BOOL enabled = False;
    sight.powerAnswered = DPMSInfo(watchedDisplay, &level, &enabled) != 0;
    sight.powerSaving = enabled != 0;
    sight.power = level <= DPMSModeOff ? MonitorPower(level) : MonitorPower::on;
}

}  // namespace

void watchVisibility(Display* display, Window window, bool viewable, bool (*takeEvents)(), bool (*ended)())
{
    watchedDisplay = display;
    watchedWindow = window;
    sight = Sight();
    sight.mapped = viewable;
    takeOwnerEvents = takeEvents;
    runEnded = ended;
    int eventBase = 0, errorBase = 0;
    hasDpms = DPMSQueryExtension(display, &eventBase, &errorBase) && DPMSCapable(display);
    checkMonitorPower(true);
    closeWakePipe();
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        wakePipe[0] = wakePipe[1] = -1;
    wakeWriteEnd.store(wakePipe[1]);
}

void noteVisibility(const XEvent& event)
{
    if (event.xany.window != watchedWindow)
        return;
    switch (event.type) {
    case MapNotify:
        sight.mapped = true;
        break;
    case UnmapNotify:
        sight.mapped = false;
        break;
    case VisibilityNotify:
        sight.coverage = Coverage(event.xvisibility.state);
        break;
    default:
        break;
    }
}

void wakeVisibilityWait()
{
    const int fd = wakeWriteEnd.load();
    if (fd >= 0) {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
        errno = saved;
    }
}

void stopWatchingVisibility()
{
    watchedDisplay = nullptr;
    watchedWindow = 0;
    takeOwnerEvents = nullptr;
    runEnded = nullptr;
    closeWakePipe();
}

bool canBeSeen()
{
    if (!watchedDisplay)
        return true;
    takeOwnerEvents();
    checkMonitorPower(false);
    return canSee(sight);
}

void waitUntilSeen()
{
    if (!watchedDisplay)
        return;
    for (;;) {
        // The power question first: events that arrive with its answer are
        // read from the socket into Xlib's queue, where poll cannot see them.
        checkMonitorPower(true);
        if (takeOwnerEvents() || runEnded() || canSee(sight))
            return;
        // Nothing is queued now (and requests are flushed), so the
        // connection's socket wakes us for the next event.
        pollfd waits[2] = {{ConnectionNumber(watchedDisplay), POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
        const int count = wakePipe[0] >= 0 ? 2 : 1;
        const auto period = std::chrono::duration_cast<std::chrono::milliseconds>(powerCheckPeriod);
        if (poll(waits, nfds_t(count), int(period.count())) < 0 && errno != EINTR)
            return;
        drainWakePipe();
    }
}
