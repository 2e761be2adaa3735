// The full-screen run: the lock, the display, the engine and the loop of passes.
#include "engine/run.h"

#include "engine/engine.h"
#include "engine/pass.h"
#include "engine/start.h"
#include "looks/image.h"
#include "platform/platform.h"
#include "state/canvas.h"
#include "state/options.h"
#include "state/pass.h"

#include <allegro.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

std::atomic<int32_t> running{1};
int32_t startMouseX;
int32_t startMouseY;

static_assert(std::atomic<int32_t>::is_always_lock_free, "onSwitchOut runs in signal handlers");

namespace {

// The exit tests of a pass, in their order; the key is left waiting.
bool userIsBack()
{
    return keypressed() || mouse_b != 0 || mouse_x != startMouseX || mouse_y != startMouseY;
}

// Whether the tick timer is stopped for a sleep while nothing can be seen.
bool asleep = false;

// Whether this run has told why its picture does not show.
bool pictureRefusalTold = false;

void runLoop()
{
    std::atomic<uint64_t>& passes = passCounter();
    while (running.load()) {
        if (userIsBack())
            break;
        bool woke = false;
        if (!passMayPaint(woke))
            continue;
        shiftHeld = (key_shifts & KB_SHIFT_FLAG) != 0;
        runPass();
        passes.fetch_add(1, std::memory_order_relaxed);
        waitForTick(tickCount);
        if (!running.load())
            break;
    }
}

}  // namespace

int runFullScreen()
{
    std::string failure;
    if (!acquireRunLock(failure)) {
        std::fprintf(stderr, "marbleflow: %s\n", failure.c_str());
        return -1;
    }
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);

    if (!openDisplay(canvasWidth, canvasHeight, failure)) {
        std::fprintf(stderr, "marbleflow: %s\n", failure.c_str());
        releaseRunLock();
        return -1;
    }
    setSwitchOutCallback(onSwitchOut);
    startMouseX = mouse_x;
    startMouseY = mouse_y;

    tickTimerHook = installTickTimer;
    pictureRefusedHook = reportRefusedPicture;
    if (!startEngine()) {
        std::fprintf(stderr, "marbleflow: out of memory for the engine bitmaps\n");
        removeTickTimer();
        closeDisplay();
        releaseRunLock();
        return -1;
    }
    beginPicture();
    runLoop();

    stopEngine();
    removeTickTimer();
    closeDisplay();
    releaseRunLock();
    return 0;
}

void reportRefusedPicture(const std::string& path, const char* reason)
{
    // A fresh account chose no picture: nothing to explain.
    if (pictureRefusalTold || path == defaultImagePath)
        return;
    pictureRefusalTold = true;
    std::fprintf(stderr, "marbleflow: cannot show the picture \"%s\": %s\n", path.c_str(), reason);
}

void onSwitchOut()
{
    running.store(0);
}

bool passMayPaint(bool& woke)
{
    woke = false;
    if (canBeSeen()) {
        if (asleep) {
            installTick(tickSpeed);
            asleep = false;
            woke = true;
        }
        return true;
    }
    if (!asleep) {
        // The timer goes too, so that an unseen run costs nothing at all.
        removeTickTimer();
        asleep = true;
    }
    waitUntilSeen();
    return false;
}
