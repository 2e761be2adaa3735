// The headless weston of the Wayland tests: its start as an unprivileged user,
// commands run in its session, and its own screenshots.
#include "tests/support/weston.h"

#include "tests/support/sway.h"

#include <filesystem>
#include <regex>

HeadlessWeston::HeadlessWeston(int width, int height) : width_(width), height_(height)
{
    if (!prepareSession({"weston", "weston-screenshooter", "Xwayland", "setpriv", "convert"}, dir_, asUser_,
                        failure_))
        return;
    runCommand("cp '" SCREENSAVER "' '" + file("marbleflow") + "' && chmod 755 '" + file("marbleflow") + "'");
    // --debug lets any client take screenshots; the idle time 0 keeps the output lit.
    weston_ = std::make_unique<StartedProgram>(
        "cd '" + dir_.path() + "' && exec " + asUser_ + "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=. XDG_RUNTIME_DIR='" +
            dir_.path() + "' weston --backend=headless-backend.so --use-pixman --xwayland --debug --idle-time=0 "
            "--socket=wayland-weston --width=" + std::to_string(width) + " --height=" + std::to_string(height) +
            " >weston.log 2>&1",
        true);
    // Weston says where its Xwayland listens once it has the display.
    const std::regex listening("xserver listening on display (:[0-9]+)");
    std::smatch found;
    std::string log;
    if (!waitUntil(10, [&] {
            log = readFile(file("weston.log"));
            return std::regex_search(log, found, listening) &&
                   std::filesystem::exists(file("wayland-weston"));
        })) {
        failure_ = "weston did not start: " + log;
        return;
    }
    xDisplay_ = found[1].str();
}

HeadlessWeston::~HeadlessWeston()
{
    started_.clear();
    if (weston_)
        weston_->end(5);
}

std::string HeadlessWeston::inSession(const std::string& command) const
{
    return asUser_ + "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME='" + dir_.path() + "' XDG_RUNTIME_DIR='" +
           dir_.path() + "' XDG_CONFIG_HOME='" + dir_.path() + "' WAYLAND_DISPLAY=wayland-weston DISPLAY='" +
           xDisplay_ + "' sh -c " + shellQuote("cd '" + dir_.path() + "' && " + command);
}

int HeadlessWeston::run(const std::string& command) const
{
    return runCommand(inSession(command));
}

void HeadlessWeston::start(const std::string& name, const std::string& command)
{
    started_[name] = std::make_unique<StartedProgram>("exec " +
                                                      inSession("exec " + command + " 2>" + name + ".err >/dev/null"));
}

std::string HeadlessWeston::screenshot() const
{
    // The screenshooter names its file by the time; one at a time here.
    if (run("rm -f wayland-screenshot-*.png && weston-screenshooter >/dev/null 2>&1 && "
            "convert wayland-screenshot-*.png -depth 8 rgba:shot.rgba") != 0)
        return "";
    std::string rgba = readFile(file("shot.rgba"));
    return rgba.size() == size_t(width_) * size_t(height_) * 4 ? rgba : "";
}
