// The signals that end a run, and the end as the displays note it. Included
// only inside platform/.
#pragma once

#include <atomic>

// Calls `handler` on signal `signalNumber`, from the signal handler (so it may
// only store to lock-free atomics); system calls the signal cuts short go on.
void catchSignal(int signalNumber, void (*handler)(int));

// Calls `handler` on SIGTERM and SIGINT, from the signal handler (so it may
// only store to lock-free atomics); system calls the signal cuts short go on.
void catchEndingSignals(void (*handler)(int));

// The end of a run as a display notes it, from anywhere, a signal handler
// included: a flag, the runner's notice, and the display's sleep woken
// (platform/wake.h).
class RunEnd {
public:
    // Clears the flag and sets the notice (null: none yet).
    void reset(void (*notice)());
    // Sets the notice; calls it at once when the run has ended already.
    void setNotice(void (*notice)());
    // Notes the end: the flag, the notice, the sleep woken. Safe in a signal handler.
    void note();
    bool ended() const { return ended_.load(); }

private:
    std::atomic<bool> ended_{false};
    std::atomic<void (*)()> notice_{nullptr};
    static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<void (*)()>::is_always_lock_free,
                  "the end is noted in signal handlers");
};
