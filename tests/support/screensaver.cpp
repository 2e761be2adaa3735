#include "tests/support/screensaver.h"

#include "tests/support/xserver.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The screensaver runs after the set-up ($2) in the shell that the test
// started, which becomes it. Its stderr comes through a pipe, which a file size
// limit of the set-up does not stop.
const char* const startScript =
    "name=$1; setup=$2; shift 2\n"
    "rm -f \"$name.fifo\"; mkfifo \"$name.fifo\"\n"
    "cat \"$name.fifo\" >\"$name.err\" &\n"
    "exec sh -c \"$setup\"'\n exec \"$SCREENSAVER\" \"$@\"' screensaver \"$@\" 2>\"$name.fifo\"\n";

std::string startCommand(const TempDir& home, const std::string& name, const std::string& display,
                         const std::string& arguments, const std::string& setUp)
{
    std::ofstream(home.file("start.sh")) << startScript;
    std::ofstream(home.file(name + ".setup")) << (setUp.empty() ? ":" : setUp);
    return screensaverEnvironment(home) + "exec " + (display.empty() ? "env -u DISPLAY" : "env DISPLAY=" + display) +
           " sh start.sh " + name + " \"$(cat '" + name + ".setup')\" " + arguments + " >/dev/null";
}

}  // namespace

std::string screensaverEnvironment(const TempDir& home)
{
    const std::string h = "'" + home.path() + "'";
    return "cd " + h + " && HOME=" + h + " XDG_CONFIG_HOME=" + h + " XDG_RUNTIME_DIR=" + h +
           " NO_AT_BRIDGE=1 GSETTINGS_BACKEND=memory DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent"
           " SCREENSAVER='" SCREENSAVER "' ";
}

int ScreensaverTest::runNow(const std::string& arguments, const std::string& display)
{
    const int status = runCommand(environment() + (display.empty() ? "env -u DISPLAY" : "DISPLAY=" + display) +
                                  " timeout " + std::to_string(int(20 * programTimeScale)) + " '" SCREENSAVER "' " +
                                  arguments + " 2>now.err");
    errors = readFile(home.file("now.err"));
    return status;
}

BackgroundRun::BackgroundRun(const TempDir& home, const std::string& name, const std::string& display,
                             const std::string& arguments, const std::string& setUp)
    : home_(home), name_(name), program_(startCommand(home, name, display, arguments, setUp))
{
}

std::string BackgroundRun::errors() const
{
    // The pipe's reader writes the last of it a moment after the run ends.
    if (finished())
        program_.groupEnded(2);
    return readFile(home_.file(name_ + ".err"));
}

long BackgroundRun::cpuTicks() const
{
    return processorTicks(pid());
}
