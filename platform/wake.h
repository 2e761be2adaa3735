// A self-pipe that lets a signal handler cut a display's sleep short. Included
// only inside platform/.
#pragma once

// Opens the pipe (closing one opened before). Without it, wakeSleep does
// nothing and wakeReadEnd is -1.
void openWakePipe();

// The end a sleep polls for reading (-1 when there is none).
int wakeReadEnd();

// Wakes the sleep at once. Safe in a signal handler.
void wakeSleep();

// Reads away what wakeSleep wrote, so the next sleep sleeps.
void drainWakePipe();

// Closes the pipe; wakeSleep does nothing from then on.
void closeWakePipe();
