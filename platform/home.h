// The user's home folder, where the settings and the daemon's list live.
#pragma once

#include <string>

// $HOME when it is an absolute path; otherwise (unset, empty or relative: no
// place to keep anything) the home folder the password database gives the
// user running us; "" when neither names one. Read afresh at each call.
std::string homeFolder();
