#include "tests/support/xserver.h"

#include <chrono>
#include <thread>

bool haveProgram(const std::string& name)
{
    return runCommand("command -v '" + name + "' >/dev/null 2>&1") == 0;
}

bool waitFor(double seconds, bool (*done)(const void*), const void* context)
{
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds * programTimeScale);
    for (;;) {
        if (done(context))
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

XServer::XServer(const std::string& arguments)
{
    if (!haveProgram("Xvfb"))
        return;
    // -displayfd lets the server pick a free display number and say it once it listens.
    runCommand("Xvfb -displayfd 3 -nolisten tcp -noreset " + arguments + " 3>'" + dir_.file("display") + "' >'" +
               dir_.file("log") + "' 2>&1 & echo $! >'" + dir_.file("pid") + "'");
    pid_ = std::to_string(std::atoi(readFile(dir_.file("pid")).c_str()));
    const std::string displayFile = dir_.file("display");
    if (!waitUntil(10, [&] { return readFile(displayFile).find('\n') != std::string::npos; })) {
        kill();
        return;
    }
    display_ = ":" + std::to_string(std::atoi(readFile(displayFile).c_str()));
}

XServer::~XServer()
{
    if (pid_ != "0")
        runCommand("kill " + pid_ + " 2>/dev/null");
}

int XServer::run(const std::string& command) const
{
    return runCommand("DISPLAY=" + display_ + " " + command);
}

std::string XServer::output(const std::string& command) const
{
    const std::string file = dir_.file("output");
    if (run(command + " >'" + file + "' 2>/dev/null") != 0)
        return "";
    return readFile(file);
}

std::string XServer::showOtherWindow(const std::string& geometry) const
{
    const std::string name = "marbleflowother" + std::to_string(++windowsShown_);
    if (run("xmessage -name " + name + " -bg red -fg red -geometry " + geometry + " ' ' >/dev/null 2>&1 &") != 0)
        return "";
    std::string id;
    waitUntil(10, [&] {
        id = output("xdotool search --onlyvisible --classname " + name);
        return !id.empty();
    });
    return id.substr(0, id.find('\n'));
}

std::string XServer::screenshot(int width, int height) const
{
    const std::string file = dir_.file("shot.rgb");
    if (run("import -window root -depth 8 'rgb:" + file + "' 2>/dev/null") != 0)
        return "";
    const std::string rgb = readFile(file);
    return rgb.size() == size_t(width) * height * 3 ? rgb : "";
}

void XServer::kill()
{
    if (pid_ != "0")
        runCommand("kill -9 " + pid_ + " 2>/dev/null");
    pid_ = "0";
    display_.clear();
}

unsigned pixelAt(const std::string& rgb, int width, int x, int y)
{
    const size_t at = (size_t(y) * width + x) * 3;
    return unsigned(uint8_t(rgb[at])) << 16 | unsigned(uint8_t(rgb[at + 1])) << 8 | uint8_t(rgb[at + 2]);
}
