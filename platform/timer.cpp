// The tick timer thread and the run loop's sleep until the next tick.
#include "platform/platform.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t nanosPerSecond = 1000000000;

// Shared between the caller's thread and the timer thread, under timerMutex.
std::mutex timerMutex;
std::condition_variable timerWake;
std::thread timerThread;
void (*tickHandler)() = nullptr;
int32_t timerSpeed = 0;
bool rateChanged = false;
bool stopping = false;

// Tells waitForTick that the handler has run.
std::mutex tickMutex;
std::condition_variable tickArrived;

// One period of `speed` clock ticks, kept as whole nanoseconds plus a fraction
// in units of 1 / timerClockHz ns, so that the deadlines never drift.
struct Period {
    explicit Period(int32_t speed)
        : nanos(speed * nanosPerSecond / timerClockHz), fraction(speed * nanosPerSecond % timerClockHz)
    {
    }
    void advance(Clock::time_point& due, int64_t& carried) const
    {
        due += std::chrono::nanoseconds(nanos);
        carried += fraction;
        if (carried >= timerClockHz) {
            carried -= timerClockHz;
            due += std::chrono::nanoseconds(1);
        }
    }
    int64_t nanos, fraction;
};

void timerLoop()
{
    std::unique_lock<std::mutex> lock(timerMutex);
    Period period(timerSpeed);
    Clock::time_point due = Clock::now();
    int64_t carried = 0;
    period.advance(due, carried);
    for (;;) {
        timerWake.wait_until(lock, due, [] { return stopping || rateChanged; });
        if (stopping)
            return;
        if (rateChanged) {
            rateChanged = false;
            period = Period(timerSpeed);
            due = Clock::now();
            carried = 0;
            period.advance(due, carried);
            continue;
        }
        if (Clock::now() < due)
            continue;
        void (*handler)() = tickHandler;
        lock.unlock();
        handler();
        {
            // Taking the mutex orders the count before a waiter's check.
            std::lock_guard<std::mutex> ordered(tickMutex);
        }
        tickArrived.notify_all();
        lock.lock();
        period.advance(due, carried);
        // After a suspend, start afresh instead of catching up a burst of ticks.
        if (Clock::now() - due > std::chrono::seconds(1))
            due = Clock::now();
    }
}

}  // namespace

void installTickTimer(void (*handler)(), int32_t speed)
{
    if (!handler || speed <= 0)
        return;
    std::lock_guard<std::mutex> lock(timerMutex);
    tickHandler = handler;
    timerSpeed = speed;
    if (timerThread.joinable()) {
        rateChanged = true;
        timerWake.notify_all();
        return;
    }
    stopping = false;
    rateChanged = false;
    timerThread = std::thread(timerLoop);
}

void removeTickTimer()
{
    if (!timerThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(timerMutex);
        stopping = true;
    }
    timerWake.notify_all();
    timerThread.join();
}

void waitForTick(const std::atomic<int32_t>& ticks)
{
    if (!timerThread.joinable())
        return;
    std::unique_lock<std::mutex> lock(tickMutex);
    tickArrived.wait(lock, [&] { return ticks.load() != 0; });
}
