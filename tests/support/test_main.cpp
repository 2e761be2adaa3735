// Test entry: Allegro without a system driver, as the render tool runs it,
// whatever a test starts ended with the test, and no test reaching the Wayland
// desktop the suite may run in (each names the compositor it starts).
#include "tests/support/process.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0)
        return 1;
    set_color_depth(32);
    for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "MARBLEFLOW_BACKEND"})
        unsetenv(name);
    guardStartedPrograms();
    return RUN_ALL_TESTS();
}
