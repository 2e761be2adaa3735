#include "tests/support/screensaver.h"

#include "tests/support/xserver.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Records the pid at once and the exit status at the end, for the test to
// poll. The screensaver runs after the set-up ($2) in a shell of its own; its
// stderr comes through a pipe, which a file size limit of the set-up does not
// stop.
const char* const startScript =
    "name=$1; setup=$2; shift 2\n"
    "rm -f \"$name.fifo\"; mkfifo \"$name.fifo\"\n"
    "cat \"$name.fifo\" >\"$name.err\" &\n"
    "sh -c \"$setup\"'\n exec \"$SCREENSAVER\" \"$@\"' screensaver \"$@\" 2>\"$name.fifo\" &\n"
    "run=$!\n"
    "echo $run >\"$name.pid\"\n"
    "wait $run\n"
    "status=$?\n"
    "wait\n"
    "echo $status >\"$name.status\"\n";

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
    : home_(home), name_(name)
{
    std::ofstream(home.file("start.sh")) << startScript;
    std::ofstream(home.file(name + ".setup")) << (setUp.empty() ? ":" : setUp);
    runCommand(screensaverEnvironment(home) + (display.empty() ? "env -u DISPLAY" : "DISPLAY=" + display) +
               " sh start.sh " + name + " \"$(cat '" + name + ".setup')\" " + arguments + " >/dev/null 2>&1 &");
    waitUntil(10, [&] { return readFile(home.file(name + ".pid")).find('\n') != std::string::npos; });
}

BackgroundRun::~BackgroundRun()
{
    if (!finished() && pid() > 0)
        runCommand("kill -9 " + std::to_string(pid()) + " 2>/dev/null");
}

bool BackgroundRun::finished() const
{
    return readFile(home_.file(name_ + ".status")).find('\n') != std::string::npos;
}

int BackgroundRun::exitStatus(double seconds) const
{
    if (!waitUntil(seconds, [&] { return finished(); }))
        return -1;
    return std::atoi(readFile(home_.file(name_ + ".status")).c_str());
}

int BackgroundRun::pid() const
{
    return std::atoi(readFile(home_.file(name_ + ".pid")).c_str());
}

std::string BackgroundRun::errors() const
{
    return readFile(home_.file(name_ + ".err"));
}

long BackgroundRun::cpuTicks() const
{
    const std::string stat = readFile("/proc/" + std::to_string(pid()) + "/stat");
    // The name in brackets may hold spaces: count the fields after it.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; i++) {
        if (i == 14)
            utime = std::atol(field.c_str());
        if (i == 15)
            stime = std::atol(field.c_str());
    }
    return utime + stime;
}
