#include "platform/platform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

std::atomic<int32_t> calls{0};

void countCall()
{
    calls++;
}

// Calls counted over `seconds`, against what the rate promises for the time
// that really passed; the schedule does not drift, so a late wake-up catches up.
void expectRate(double perSecond, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const int32_t before = calls.load();
    const auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const int32_t counted = calls.load() - before;
    const double expected = std::chrono::duration<double>(Clock::now() - start).count() * perSecond;
    EXPECT_NEAR(counted, expected, 5) << perSecond << " per second";
}

TEST(TickTimer, CallsAtTheRequestedRateAndChangesRateWhenInstalledAgain)
{
    calls = 0;
    installTickTimer(countCall, 1193181 / 200);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    expectRate(1193181.0 / (1193181 / 200), 0.5);
    installTickTimer(countCall, 1193181 / 50);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    expectRate(1193181.0 / (1193181 / 50), 0.5);
    removeTickTimer();
    const int32_t stopped = calls.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(calls.load(), stopped);
}

TEST(TickTimer, WaitForTickSleepsUntilTheHandlerHasRun)
{
    calls = 0;
    waitForTick(calls);  // no timer: returns at once
    installTickTimer(countCall, 1193181 / 100);
    waitForTick(calls);
    EXPECT_GT(calls.load(), 0);
    calls = 0;
    waitForTick(calls);
    EXPECT_GT(calls.load(), 0);
    removeTickTimer();
}

}  // namespace
