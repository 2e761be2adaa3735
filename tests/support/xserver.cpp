// A private Xvfb for the display tests, and what they read and show on it.
#include "tests/support/xserver.h"

#include <csignal>

XServer::XServer(const std::string& arguments)
{
    // Without Xvfb display_ stays empty, so running() reports false.
    if (!haveProgram("Xvfb"))
        return;
    // -displayfd lets the server pick a free display number and say it once it listens.
    server_ = std::make_unique<StartedProgram>("exec Xvfb -displayfd 3 -nolisten tcp -noreset " + arguments + " 3>'" +
                                               dir_.file("display") + "' >'" + dir_.file("log") + "' 2>&1");
    // The display number Xvfb writes through descriptor 3 into the file, accepted only within
    // 0..65535.
    const std::optional<long> number = readNumberFile(dir_.file("display"), 10, 0, 65535);
    if (!number) {
        // A server that gives no number is killed, leaving display_ empty.
        kill();
        return;
    }
    // A reported 5 becomes ":5".
    display_ = ":" + std::to_string(*number);
}

XServer::~XServer()
{
    // Its clients first: they end with their connection anyway.
    otherWindows_.clear();
    server_.reset();
}

int XServer::run(const std::string& command) const
{
    return runCommand("DISPLAY=" + display_ + " " + command);
}

std::string XServer::output(const std::string& command) const
{
    const std::string file = dir_.file("output");
    // Only stdout is kept; a nonzero exit status gives "".
    if (run(command + " >'" + file + "' 2>/dev/null") != 0)
        return "";
    return readFile(file);
}

std::string XServer::showOtherWindow(const std::string& geometry) const
{
    // Numbered by count, so the first window is marbleflowother1 and each search finds only its
    // own window.
    const std::string name = "marbleflowother" + std::to_string(otherWindows_.size() + 1);
    otherWindows_.push_back(std::make_unique<StartedProgram>("DISPLAY=" + display_ + " exec xmessage -name " + name +
                                                             " -bg red -fg red -geometry " + geometry +
                                                             " ' ' >/dev/null 2>&1"));
    std::string id;
    // The wait's result is not checked; id stays "" when the window never shows.
    waitUntil(10, [&] {
        id = output("xdotool search --onlyvisible --classname " + name);
        return !id.empty();
    });
    // xdotool prints one id per line; the first is kept, and "" stays "".
    return id.substr(0, id.find('\n'));
}

std::string XServer::screenshot(int width, int height) const
{
    const std::string file = dir_.file("shot.rgb");
    if (run("import -window root -depth 8 'rgb:" + file + "' 2>/dev/null") != 0)
        return "";
    const std::string rgb = readFile(file);
    // The size must match exactly, e.g. 640 x 480 needs 921600 bytes.
    return rgb.size() == size_t(width) * height * 3 ? rgb : "";
}

void XServer::kill()
{
    // Only a server still running gets the signal.
    if (server_ && !server_->finished())
        server_->signal(SIGKILL);
    display_.clear();
}

std::string startXServer(std::unique_ptr<XServer>& server, const std::string& arguments,
                         std::initializer_list<const char*> tools)
{
    // The first missing tool is named, e.g. "no xdotool".
    for (const char* tool : tools)
        if (!haveProgram(tool))
            return std::string("no ") + tool;
    server = std::make_unique<XServer>(arguments);
    return server->running() ? "" : "no Xvfb";
}

unsigned pixelAt(const std::string& rgb, int width, int x, int y)
{
    // Row-major, three bytes a pixel: (2, 1) at width 640 starts at byte 1926; the uint8_t casts
    // stop a signed char from spreading its sign bits.
    const size_t at = (size_t(y) * width + x) * 3;
    return unsigned(uint8_t(rgb[at])) << 16 | unsigned(uint8_t(rgb[at + 1])) << 8 | uint8_t(rgb[at + 2]);
}
