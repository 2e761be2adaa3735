// The system log: where the program's few diagnostic lines go. Never the terminal,
// which a screensaver does not have.
#pragma once

// Sends one line to the system log at debug priority. Safe to call at any time,
// from any subsystem; writes no engine state.
void debugLog(const char* text);
