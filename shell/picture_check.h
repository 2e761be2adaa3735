// Checking a picture file before a run meets it: for --check-image and the
// configuration dialog.
#pragma once

#include <string>

// Whether the picture at path loads as the runs load it, starting the
// library and its loaders on first use. `summary` then says its size in the
// file and its format ("4000 x 3000 JPEG"), else why it is refused.
bool checkPictureFile(const std::string& path, std::string& summary);

// --check-image: prints "PATH: loads: 4000 x 3000 JPEG" or "PATH: does not
// load: REASON" on standard output, one line; returns the exit code, 0 when
// it loads, else 1.
int runPictureCheck(const std::string& path);
