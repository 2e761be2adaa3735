// The headless sway of the Wayland tests: its start as an unprivileged user,
// commands run in its session, grim screenshots and wayvnc.
#include "tests/support/sway.h"

#include "tests/support/rfb.h"
#include "tests/support/xserver.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// For programs that another program of the session starts: the pid at once,
// the exit status at the end, each a whole line.
const char* const recordScript =
    "name=$1; shift\n"
    "sh -c \"exec $1\" 2>\"$name.err\" &\n"
    "echo $! >\"$name.pid\"\n"
    "wait $!\n"
    "echo $? >\"$name.status\"\n";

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

bool prepareSession(std::initializer_list<const char*> programs, const TempDir& dir, std::string& asUser,
                    std::string& failure)
{
    for (const char* program : programs)
        if (!haveProgram(program)) {
            failure = std::string("no ") + program;
            return false;
        }
    if (runCommand("[ \"$(id -u)\" -eq 0 ]") == 0) {
        asUser = "setpriv --reuid=\"$(id -u nobody)\" --regid=\"$(id -g nobody)\" --clear-groups ";
        if (runCommand("chown nobody:\"$(id -g nobody)\" '" + dir.path() + "'") != 0) {
            failure = "cannot give the session's folder to nobody";
            return false;
        }
    }
    runCommand("chmod 700 '" + dir.path() + "'");
    return true;
}

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

HeadlessSway::HeadlessSway(const std::vector<OutputSize>& outputs)
{
    if (!prepareSession({"sway", "Xwayland", "grim", "setpriv"}, dir_, asUser_, failure_))
        return;
    if (runCommand(inSession("touch writable")) != 0) {
        failure_ = "the session's user cannot write " + dir_.path() + " (check the permissions along the path)";
        return;
    }
    // CI may check the repository out where the unprivileged user cannot reach.
    runCommand("cp '" SCREENSAVER "' '" + screensaver() + "' && chmod 755 '" + screensaver() + "'");
    std::ofstream(file("record.sh")) << recordScript;
    std::ofstream config(file("sway.conf"));
    config << "xwayland enable\noutput * bg #ff00ff solid_color\n";
    for (size_t i = 0; i < outputs.size(); i++)
        config << "output HEADLESS-" << i + 1 << " resolution " << outputs[i].width << "x" << outputs[i].height
               << " scale " << outputs[i].scale << "\n";
    config.close();

    const std::string swayEnvironment = "WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "
                                        "WLR_HEADLESS_OUTPUTS=" +
                                        std::to_string(outputs.size()) + " ";
    // A session of its own, so that everything sway forks can be stopped with it.
    sway_ = std::make_unique<StartedProgram>("cd '" + dir_.path() + "' && exec " + asUser_ +
                                                 "env -i PATH=/usr/local/bin:/usr/bin:/bin HOME=. XDG_RUNTIME_DIR='" +
                                                 dir_.path() + "' " + swayEnvironment + "sway -c sway.conf >sway.log 2>&1",
                                             true);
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
    const std::optional<std::string> display = readLineFile(file("display"), 10);
    if (!display || display->size() < 2 || (*display)[0] != ':' ||
        display->find_first_not_of("0123456789", 1) != std::string::npos) {
        failure_ = "sway has no Xwayland display: \"" + display.value_or("") + "\" " + readFile(file("sway.log"));
        return;
    }
    xDisplay_ = *display;
    if (!waitUntil(10, [&] {
            const Screenshot shot = screenshot("HEADLESS-1");
            // The middle: grim may smooth the edges of an output of a fractional size.
            return !shot.rgb.empty() && pixelAt(shot.rgb, shot.width, shot.width / 2, shot.height / 2) == 0xff00ff;
        }))
        failure_ = "the background never showed: " + readFile(file("sway.log"));
}

HeadlessSway::~HeadlessSway()
{
    started_.clear();
    for (const auto& [name, who] : recorded_)
        if (!finished(name))
            signalProcess(who, SIGKILL);
    // Sway's session: sway, swaybg, Xwayland and the fork that waits for
    // Xwayland to come up, which outlives sway if sway ends first.
    if (sway_)
        sway_->end(5);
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
    started_[name] = std::make_unique<StartedProgram>("exec " +
                                                      inSession("exec " + command + " 2>" + name + ".err >/dev/null"));
}

std::string HeadlessSway::recordedCommand(const std::string& name, const std::string& command) const
{
    return "sh record.sh " + name + " " + shellQuote(command);
}

bool HeadlessSway::waitForRecorded(const std::string& name, double seconds)
{
    if (!waitUntil(seconds, [&] { return !readFile(file(name + ".pid")).empty(); })) {
        ADD_FAILURE() << name << " was not started within " << seconds << " s";
        return false;
    }
    const std::optional<long> pid = readNumberFile(file(name + ".pid"), 1, 2, 1L << 22);
    const std::optional<ProcessIdentity> who = pid ? identify(pid_t(*pid)) : std::nullopt;
    // Gone already: its exit status tells the rest.
    recorded_[name] = who.value_or(ProcessIdentity{pid_t(pid.value_or(0)), 0});
    return pid.has_value();
}

bool HeadlessSway::finished(const std::string& name) const
{
    const auto program = started_.find(name);
    if (program != started_.end())
        return program->second->finished();
    const std::string status = readFile(file(name + ".status"));
    return !status.empty() && status.back() == '\n';
}

ProcessIdentity HeadlessSway::identity(const std::string& name) const
{
    const auto program = started_.find(name);
    if (program != started_.end())
        return program->second->identity();
    const auto recorded = recorded_.find(name);
    return recorded != recorded_.end() ? recorded->second : ProcessIdentity{};
}

int HeadlessSway::exitStatus(const std::string& name, double seconds) const
{
    const auto program = started_.find(name);
    if (program != started_.end())
        return program->second->exitStatus(seconds);
    if (!waitUntil(seconds, [&] { return finished(name); }))
        return -1;
    return int(readNumberFile(file(name + ".status"), 1, 0, 255).value_or(-1));
}

bool HeadlessSway::signal(const std::string& name, int signal) const
{
    const auto program = started_.find(name);
    if (program != started_.end())
        return program->second->signal(signal);
    std::string refusal;
    if (signalProcess(identity(name), signal, &refusal))
        return true;
    ADD_FAILURE() << "signal " << signal << " to " << name << " not sent: " << refusal;
    return false;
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

ProcessIdentity HeadlessSway::xwayland() const
{
    // Sway's Xwayland is a grandchild, handed to this test process (the reaper of
    // orphans below it), and the only one below it with that display.
    for (const ProcessIdentity& who : descendantsNamed("Xwayland")) {
        const std::string command = readFile("/proc/" + std::to_string(who.pid) + "/cmdline");
        if (command.rfind(std::string("Xwayland\0", 9) + xDisplay_ + '\0', 0) == 0)
            return who;
    }
    return {};
}

bool HeadlessSway::endWallpaper()
{
    const std::vector<ProcessIdentity> wallpapers = descendantsNamed("swaybg");
    if (wallpapers.empty()) {
        ADD_FAILURE() << "sway runs no swaybg";
        return false;
    }
    for (const ProcessIdentity& who : wallpapers) {
        std::string refusal;
        if (!signalProcess(who, SIGTERM, &refusal)) {
            ADD_FAILURE() << "swaybg not ended: " << refusal;
            return false;
        }
    }
    const bool gone = waitUntil(10, [&] {
        const Screenshot shot = screenshot("HEADLESS-1");
        return !shot.rgb.empty() && pixelAt(shot.rgb, shot.width, 0, 0) != 0xff00ff;
    });
    EXPECT_TRUE(gone) << "the wallpaper still shows";
    return gone;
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
