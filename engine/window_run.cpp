// The display mode's run: the engine in a given window, sleeping while unseen.
#include "engine/window_run.h"

#include "engine/engine.h"
#include "engine/pass.h"
#include "engine/run.h"
#include "engine/start.h"
#include "looks/image.h"
#include "state/canvas.h"
#include "state/options.h"
#include "state/pass.h"

#include <allegro.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

// Passes per second and the process's processor load, over about a second.
class FpsMeter {
public:
    void restart()
    {
        from_ = Clock::now();
        cpuFrom_ = std::clock();
        passes_ = 0;
    }
    // Counts a pass; returns whether a new text is due.
    bool count()
    {
        passes_++;
        const double seconds = std::chrono::duration<double>(Clock::now() - from_).count();
        if (seconds < 1.0)
            return false;
        const double cpu = double(std::clock() - cpuFrom_) / CLOCKS_PER_SEC;
        char line[64];
        std::snprintf(line, sizeof line, "FPS: %.1f\nLoad: %.1f%%", passes_ / seconds, 100.0 * cpu / seconds);
        text_ = line;
        restart();
        return true;
    }
    const std::string& text() const { return text_; }

private:
    Clock::time_point from_;
    std::clock_t cpuFrom_ = 0;
    int passes_ = 0;
    std::string text_ = "FPS: ...";
};

// A fresh start of the picture, as a new run would have it (the settings
// read again, the engine rebuilt, a new random picture). False when the
// engine bitmaps no longer fit in memory.
bool restartPicture()
{
    if (optionsReloadHook)
        optionsReloadHook();
    stopEngine();
    if (!startEngine())
        return false;
    beginPicture();
    return true;
}

bool runLoop(bool showFps)
{
    FpsMeter meter;
    meter.restart();
    std::atomic<uint64_t>& passes = passCounter();
    if (showFps)
        setWindowCaption(meter.text());
    while (running.load()) {
        bool woke = false;
        if (!passMayPaint(woke))
            continue;
        if (woke)
            meter.restart();
        if (restartRequested() && !restartPicture())
            return false;
        // Keys belong to whoever owns the window: the colour shift never sees Shift here.
        shiftHeld = false;
        runPass();
        passes.fetch_add(1, std::memory_order_relaxed);
        if (showFps && meter.count())
            setWindowCaption(meter.text());
        waitForTick(tickCount);
    }
    return true;
}

}  // namespace

int runInWindow(const WindowTarget& target, bool showFps)
{
    install_allegro(SYSTEM_NONE, &errno, atexit);
    set_color_depth(32);

    std::string failure;
    if (!openWindowDisplay(target, canvasWidth, canvasHeight, onSwitchOut, failure)) {
        std::fprintf(stderr, "marbleflow: %s\n", failure.c_str());
        return windowRunFailed;
    }
    tickTimerHook = installTickTimer;
    pictureRefusedHook = reportRefusedPicture;
    // A picture restarted on request rebuilds the engine, which may then find no memory.
    const bool engineStarted = startEngine();
    if (engineStarted) {
        beginPicture();
        if (runLoop(showFps)) {
            stopEngine();
            removeTickTimer();
            closeWindowDisplay();
            return 0;
        }
    }
    std::fprintf(stderr, "marbleflow: out of memory for the engine bitmaps\n");
    if (engineStarted)
        removeTickTimer();
    closeWindowDisplay();
    return windowRunFailed;
}
