// The headless sway of the Wayland tests: its start as an unprivileged user,
// commands run in its session, grim screenshots and wayvnc.
#include "tests/support/sway.h"

#include "tests/support/rfb.h"
#include "tests/support/xserver.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

const char* const startScript =
    "name=$1; shift\n"
    "sh -c \"exec $1\" 2>\"$name.err\" &\n"
    "echo $! >\"$name.pid\"\n"
    "wait $!\n"
    "echo $? >\"$name.status\"\n";

std::string firstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The first socket in `dir` whose name starts with `prefix` ("" if none).
std::string findSocket(const std::string& dir, const std::string& prefix)
{
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) == 0 && entry.is_socket(ignored))
            return name;
    }
    return "";
}

}  // namespace

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

HeadlessSway::HeadlessSway(const std::vector<OutputSize>& outputs)
{
    for (const char* program : {"sway", "Xwayland", "grim", "setpriv"})
        if (!haveProgram(program)) {
            failure_ = std::string("no ") + program;
            return;
        }
    if (runCommand("[ \"$(id -u)\" -eq 0 ]") == 0) {
        asUser_ = "setpriv --reuid=\"$(id -u nobody)\" --regid=\"$(id -g nobody)\" --clear-groups ";
        if (runCommand("chown nobody:\"$(id -g nobody)\" '" + dir_.path() + "'") != 0) {
            failure_ = "cannot give the session's folder to nobody";
            return;
        }
    }
    runCommand("chmod 700 '" + dir_.path() + "'");
    if (runCommand(inSession("touch writable")) != 0) {
        failure_ = "the session's user cannot write " + dir_.path() + " (check the permissions along the path)";
        return;
    }
    // CI may check the repository out where the unprivileged user cannot reach.
    runCommand("cp '" SCREENSAVER "' '" + screensaver() + "' && chmod 755 '" + screensaver() + "'");
    std::ofstream(file("start.sh")) << startScript;
    std::ofstream config(file("sway.conf"));
    config << "xwayland enable\noutput * bg #ff00ff solid_color\n";
    for (size_t i = 0; i < outputs.size(); i++)
        config << "output HEADLESS-" << i + 1 << " resolution " << outputs[i].width << "x" << outputs[i].height
               << "\n";
    config.close();

    const std::string swayEnvironment = "WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "
                                        "WLR_HEADLESS_OUTPUTS=" +
                                        std::to_string(outputs.size()) + " ";
    // A session of its own, so that everything sway forks can be stopped with it.
    runCommand("cd '" + dir_.path() + "' && setsid " + asUser_ + "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=. " +
               "XDG_RUNTIME_DIR='" + dir_.path() + "' " + swayEnvironment + "sway -c sway.conf >sway.log 2>&1 & " +
               "echo $! >'" + file("sway.pid") + "'");
    swayPid_ = firstLine(readFile(file("sway.pid")));
    if (!waitUntil(10, [&] {
            swaySocket_ = findSocket(dir_.path(), "sway-ipc.");
            waylandDisplay_ = findSocket(dir_.path(), "wayland-");
            return !swaySocket_.empty() && !waylandDisplay_.empty();
        })) {
        failure_ = "sway did not start: " + readFile(file("sway.log"));
        return;
    }
    swaySocket_ = file(swaySocket_);
    // Sway tells its clients where its Xwayland listens; Xwayland starts with the first one.
    run("swaymsg exec 'echo \"$DISPLAY\" >display' >/dev/null");
    if (!waitUntil(10, [&] { return readFile(file("display")).find('\n') != std::string::npos; })) {
        failure_ = "sway has no Xwayland display: " + readFile(file("sway.log"));
        return;
    }
    xDisplay_ = firstLine(readFile(file("display")));
    if (!waitUntil(10, [&] {
            const Screenshot shot = screenshot("HEADLESS-1");
            return !shot.rgb.empty() && pixelAt(shot.rgb, shot.width, 0, 0) == 0xff00ff;
        }))
        failure_ = "the background never showed: " + readFile(file("sway.log"));
}

HeadlessSway::~HeadlessSway()
{
    for (const std::string& name : started_)
        if (!finished(name))
            runCommand("kill -9 " + std::to_string(pid(name)) + " 2>/dev/null");
    if (swayPid() <= 0)
        return;
    // Sway's session: sway, swaybg, Xwayland and the fork that waits for
    // Xwayland to come up, which outlives sway if sway ends first.
    runCommand("kill " + swayPid_ + " 2>/dev/null");
    waitUntil(5, [&] { return runCommand("kill -0 " + swayPid_ + " 2>/dev/null") != 0; });
    runCommand("pkill -9 -s " + swayPid_ + " 2>/dev/null");
}

std::string HeadlessSway::inSession(const std::string& command) const
{
    return asUser_ + "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME='" + dir_.path() + "' XDG_RUNTIME_DIR='" +
           dir_.path() + "' XDG_CONFIG_HOME='" + dir_.path() + "' WAYLAND_DISPLAY='" + waylandDisplay_ +
           "' DISPLAY='" + xDisplay_ + "' SWAYSOCK='" + swaySocket_ + "' sh -c " +
           shellQuote("cd '" + dir_.path() + "' && " + command);
}

int HeadlessSway::run(const std::string& command) const
{
    return runCommand(inSession(command));
}

void HeadlessSway::start(const std::string& name, const std::string& command)
{
    started_.push_back(name);
    runCommand(inSession("sh start.sh " + name + " " + shellQuote(command) + " >/dev/null 2>&1 &"));
    waitUntil(5, [&] { return readFile(file(name + ".pid")).find('\n') != std::string::npos; });
}

bool HeadlessSway::finished(const std::string& name) const
{
    return readFile(file(name + ".status")).find('\n') != std::string::npos;
}

int HeadlessSway::pid(const std::string& name) const
{
    return std::atoi(readFile(file(name + ".pid")).c_str());
}

int HeadlessSway::exitStatus(const std::string& name, double seconds)
{
    if (!waitUntil(seconds, [&] { return finished(name); }))
        return -1;
    return std::atoi(readFile(file(name + ".status")).c_str());
}

Screenshot HeadlessSway::screenshot(const std::string& name) const
{
    Screenshot shot;
    if (run("grim -t ppm -o " + name + " shot.ppm 2>/dev/null") != 0)
        return shot;
    // A binary PPM: "P6", width, height, the largest value (255), one blank, the rows.
    std::istringstream in(readFile(file("shot.ppm")));
    std::string magic;
    int largest = 0;
    in >> magic >> shot.width >> shot.height >> largest;
    in.get();
    if (magic != "P6" || largest != 255 || shot.width <= 0 || shot.height <= 0)
        return shot;
    std::string rgb(size_t(shot.width) * shot.height * 3, '\0');
    if (in.read(rgb.data(), std::streamsize(rgb.size())))
        shot.rgb = std::move(rgb);
    return shot;
}

int HeadlessSway::xwaylandPid() const
{
    // Sway's Xwayland is a grandchild handed to init; its display number is ours alone.
    runCommand("pgrep -f '^Xwayland " + xDisplay_ + " ' >'" + file("xwayland.pid") + "'");
    return std::atoi(readFile(file("xwayland.pid")).c_str());
}

int HeadlessSway::startVnc()
{
    if (!haveProgram("wayvnc"))
        return 0;
    // Another test may take the port between our look and wayvnc's bind: try again then.
    for (int attempt = 0; attempt < 5; attempt++) {
        const int port = freeLoopbackPort();
        const std::string name = "vnc" + std::to_string(attempt);
        start(name, "wayvnc 127.0.0.1 " + std::to_string(port));
        RfbClient probe(port, 5);
        if (probe.connected())
            return port;
    }
    return 0;
}
