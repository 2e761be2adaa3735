// The signals that end a run, and the end as the displays note it.
#include "platform/signals.h"

#include "platform/wake.h"

#include <signal.h>

void catchSignal(int signalNumber, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts restart instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, nullptr);
}

void catchEndingSignals(void (*handler)(int))
{
    catchSignal(SIGTERM, handler);
    catchSignal(SIGINT, handler);
}

void RunEnd::reset(void (*notice)())
{
    ended_.store(false);
    notice_.store(notice);
}

void RunEnd::setNotice(void (*notice)())
{
    // The notice is stored before the flag is read, so an end noted meanwhile is not missed:
    // either note sees the new notice or this call sees the flag.
    notice_.store(notice);
    if (ended_.load() && notice)
        notice();
}

void RunEnd::note()
{
    ended_.store(true);
    if (void (*notice)() = notice_.load())
        notice();
    wakeSleep();
}
