// The signals that end a run. Included only inside platform/.
#pragma once

// Calls `handler` on SIGTERM and SIGINT, from the signal handler (so it may
// only store to lock-free atomics); system calls the signal cuts short go on.
void catchEndingSignals(void (*handler)(int));
