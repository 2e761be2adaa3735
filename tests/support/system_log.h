// The system log as the tests see it: this test program defines syslog itself,
// so every line the program logs is kept in memory instead of reaching the
// system's log, where a test could not read it back.
#pragma once

#include <string>
#include <vector>

// Every line logged since the test program started (or since clearSystemLog), oldest first.
std::vector<std::string> systemLogLines();

// Forgets the lines logged so far.
void clearSystemLog();
