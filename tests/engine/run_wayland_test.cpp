// The runs on a Wayland desktop, a headless sway: the full-screen run through
// Xwayland (the X11 back end, which MARBLEFLOW_BACKEND=x11 keeps it on) and
// natively (layer surfaces, no X display), the wallpaper and the lock-screen
// host's socket; seen through the compositor's own screenshots, driven by
// Wayland input from wayvnc and started by swayidle.
#include "tests/support/case_name.h"
#include "tests/support/rfb.h"
#include "tests/support/sway.h"
#include "tests/support/wayland_relay.h"
#include "tests/support/xserver.h"

#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

namespace {

// The run through Xwayland, where it would otherwise go natively.
const std::string xwaylandRun = "env MARBLEFLOW_BACKEND=x11 ./marbleflow /s";
// The run natively, where no X display could be had.
const std::string nativeRun = "env -u DISPLAY ./marbleflow /s";

constexpr unsigned magenta = 0xff00ff;  // the session's background

int countPixels(const Screenshot& shot, unsigned colour)
{
    int count = 0;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            count += pixelAt(shot.rgb, shot.width, x, y) == colour;
    return count;
}

// Pixels outside the centred 4:3 frame of an output that are not black.
int colouredBarPixels(const Screenshot& shot)
{
    const int frameWidth = shot.height * 4 / 3;
    const int left = (shot.width - frameWidth) / 2;
    int count = 0;
    for (int y = 0; y < shot.height; y++)
        for (int x = 0; x < shot.width; x++)
            if (x < left || x >= left + frameWidth)
                count += pixelAt(shot.rgb, shot.width, x, y) != 0;
    return count;
}

class WaylandRunTest : public testing::Test {
protected:
    void SetUp() override { startSession({{1280, 720}}); }
    void startSession(const std::vector<OutputSize>& outputs)
    {
        if (!haveProgram("sway") || !haveProgram("Xwayland"))
            GTEST_SKIP() << "no sway or Xwayland";
        session = std::make_unique<HeadlessSway>(outputs);
        ASSERT_TRUE(session->running()) << session->failure();
    }

    // Whether the run's window covers output 1: its top-left corner is a black
    // bar, no longer the background.
    bool covered() const
    {
        const Screenshot shot = session->screenshot("HEADLESS-1");
        return !shot.rgb.empty() && pixelAt(shot.rgb, shot.width, 0, 0) == 0;
    }
    // Starts `command` ("/s" through Xwayland unless said) in the background
    // under `name` and waits until it covers the output.
    void start(const std::string& name, const std::string& command = xwaylandRun)
    {
        session->start(name, command);
        waitUntilCovered(name);
    }
    void waitUntilCovered(const std::string& name)
    {
        ASSERT_TRUE(waitUntil(10, [&] { return session->finished(name) || covered(); })) << "nothing shown";
        ASSERT_FALSE(session->finished(name)) << "ended at once: " << session->errors(name);
        // The window shows a moment before the run has recorded where the pointer was.
        std::this_thread::sleep_for(std::chrono::duration<double>(0.5 * programTimeScale));
    }
    // Waits until `output` shows the picture over all of it: no background,
    // black bars, something in the frame (an output that has just come, or
    // lost its wallpaper, shows the compositor's own colour for a moment);
    // returns the screenshot.
    Screenshot expectPicture(const std::string& output)
    {
        // Covered black first; the picture follows a moment later on a busy machine.
        Screenshot shot;
        EXPECT_TRUE(waitUntil(10, [&] {
            shot = session->screenshot(output);
            return !shot.rgb.empty() && countPixels(shot, 0) < shot.width * shot.height &&
                   countPixels(shot, magenta) == 0 && colouredBarPixels(shot) == 0;
        })) << output << " shows no picture";
        if (shot.rgb.empty())
            return shot;
        EXPECT_EQ(countPixels(shot, magenta), 0) << output;
        EXPECT_EQ(colouredBarPixels(shot), 0) << output;
        return shot;
    }
    void terminate(const std::string& name)
    {
        ASSERT_TRUE(session->signal(name, SIGTERM));
        EXPECT_EQ(session->exitStatus(name, 10), 0);
        EXPECT_EQ(session->errors(name), "");
    }
    // A VNC client on the session's wayvnc, its pointer already moved to (100, 100).
    std::unique_ptr<RfbClient> connectInput()
    {
        const int port = session->startVnc();
        EXPECT_NE(port, 0) << "wayvnc did not start";
        auto client = std::make_unique<RfbClient>(port, 5);
        EXPECT_TRUE(client->connected()) << client->failure();
        EXPECT_TRUE(client->pointer(100, 100, 0));
        return client;
    }

    std::unique_ptr<HeadlessSway> session;
};

TEST_F(WaylandRunTest, RunsPastFiveSecondsAndThePictureChanges)
{
    const auto begun = std::chrono::steady_clock::now();
    start("run");
    const Screenshot first = session->screenshot("HEADLESS-1");
    ASSERT_FALSE(first.rgb.empty());
    std::this_thread::sleep_until(begun + std::chrono::milliseconds(5500));
    ASSERT_FALSE(session->finished("run")) << session->errors("run");
    const Screenshot later = session->screenshot("HEADLESS-1");
    ASSERT_EQ(later.rgb.size(), first.rgb.size());
    EXPECT_NE(later.rgb, first.rgb);
    EXPECT_EQ(countPixels(later, magenta), 0);
    EXPECT_EQ(colouredBarPixels(later), 0);
    terminate("run");
}

TEST_F(WaylandRunTest, TerminationEndsTheRunWithZero)
{
    start("run");
    terminate("run");
}

TEST_F(WaylandRunTest, SecondRunIsRefusedWithTheReason)
{
    start("first");
    EXPECT_EQ(session->run(xwaylandRun + " 2>second.err"), 255);
    EXPECT_EQ(readFile(session->file("second.err")),
              "marbleflow: another run holds the lock \"" + session->file("Marbleflow Screensaver.lock") + "\"\n");
    EXPECT_FALSE(session->finished("first")) << "the first run was disturbed";
    terminate("first");
}

class WaylandOutputsTest : public WaylandRunTest {
protected:
    void SetUp() override { startSession({{1280, 720}, {800, 600}}); }
};

// Xwayland reports each output through RandR; the frame is centred on each.
TEST_F(WaylandOutputsTest, EveryOutputIsCovered)
{
    start("run");
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"})
        expectPicture(output);
    terminate("run");
}

struct InputCase {
    const char* name;
    void (*send)(RfbClient& client);
    bool ends;
    bool native;
};

class WaylandInputTest : public WaylandRunTest, public testing::WithParamInterface<InputCase> {};

TEST_P(WaylandInputTest, EndsTheRunWithZeroOrNot)
{
    const std::unique_ptr<RfbClient> input = connectInput();
    ASSERT_TRUE(input->connected());
    start("run", GetParam().native ? nativeRun : xwaylandRun);
    GetParam().send(*input);
    if (GetParam().ends) {
        EXPECT_EQ(session->exitStatus("run", 5), 0) << GetParam().name;
        EXPECT_EQ(session->errors("run"), "");
    } else {
        EXPECT_EQ(session->exitStatus("run", 1.5), -1) << GetParam().name;
        ASSERT_TRUE(input->tap('a'));
        EXPECT_EQ(session->exitStatus("run", 5), 0);
    }
}

constexpr uint32_t shiftLeft = 0xffe1, escape = 0xff1b;

void moveByAPixel(RfbClient& c)
{
    c.pointer(101, 100, 0);
}
void pressA(RfbClient& c)
{
    c.tap('a');
}
void pressEscape(RfbClient& c)
{
    c.tap(escape);
}
void holdShiftAlone(RfbClient& c)
{
    c.key(shiftLeft, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    c.key(shiftLeft, false);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, WaylandInputTest,
    testing::Values(InputCase{"PointerMotion", moveByAPixel, true, false}, InputCase{"KeyA", pressA, true, false},
                    InputCase{"KeyEscape", pressEscape, true, false},
                    InputCase{"ShiftAlone", holdShiftAlone, false, false},
                    InputCase{"NativePointerMotion", moveByAPixel, true, true},
                    InputCase{"NativeKeyA", pressA, true, true}, InputCase{"NativeKeyEscape", pressEscape, true, true},
                    InputCase{"NativeShiftAlone", holdShiftAlone, false, true}),
    CaseName());

TEST_F(WaylandRunTest, SwayidleStartsTheRunAfterItsTimeout)
{
    if (!haveProgram("swayidle"))
        GTEST_SKIP() << "no swayidle";
    const std::unique_ptr<RfbClient> input = connectInput();
    ASSERT_TRUE(input->connected());
    // Input resets the idle time; the pointer move above is the last before the wait.
    session->start("idle", "swayidle -w timeout 2 " + shellQuote(session->recordedCommand("run", xwaylandRun)));
    ASSERT_TRUE(session->waitForRecorded("run", 10)) << session->errors("idle");
    const double waited = secondsBetweenStarts(session->identity("idle"), session->identity("run"));
    EXPECT_GE(waited, 1.9);
    EXPECT_LT(waited, 6);
    waitUntilCovered("run");
    ASSERT_TRUE(input->pointer(200, 150, 0));
    EXPECT_EQ(session->exitStatus("run", 5), 0);
    EXPECT_EQ(session->errors("run"), "");
}

// The process killed, by name, under the run through Xwayland or the native one.
struct KilledCase {
    const char* name;
    const char* killed;
    bool native;
};

class CompositorGoneTest : public WaylandRunTest, public testing::WithParamInterface<KilledCase> {};

// Killing sway takes its Xwayland with it; either way the X connection closes.
TEST_P(CompositorGoneTest, EndsTheRunWithZero)
{
    start("run", GetParam().native ? nativeRun : xwaylandRun);
    const std::string killed = GetParam().killed;
    const ProcessIdentity who = killed == "Xwayland" ? session->xwayland() : session->sway();
    std::string refusal;
    ASSERT_TRUE(signalProcess(who, SIGKILL, &refusal)) << refusal;
    EXPECT_EQ(session->exitStatus("run", 10), 0);
}

INSTANTIATE_TEST_SUITE_P(Killed, CompositorGoneTest,
                         testing::Values(KilledCase{"Xwayland", "Xwayland", false}, KilledCase{"sway", "sway", false},
                                         KilledCase{"NativeSway", "sway", true}),
                         CaseName());

// Natively: layer surfaces above everything, with no X display at all.
TEST_F(WaylandOutputsTest, NativeRunCoversEveryOutputAndTheTopLayerWithoutX)
{
    if (!haveProgram("swaynag"))
        GTEST_SKIP() << "no swaynag";
    // A bar on the top layer, which a window through Xwayland leaves showing.
    session->start("bar", "swaynag -m 'a bar on the top layer'");
    ASSERT_TRUE(waitUntil(10, [&] {
        const Screenshot shot = session->screenshot("HEADLESS-1");
        return !shot.rgb.empty() && pixelAt(shot.rgb, shot.width, 0, 0) != magenta;
    })) << "the bar never showed: " << session->errors("bar");
    start("run", nativeRun);
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"})
        expectPicture(output);
    EXPECT_EQ(session->run("swaymsg -t get_tree | grep -q '\"shell\": \"xwayland\"'"), 1) << "an X window was made";
    terminate("run");
}

// Outputs that come and go while the run goes on: natively each gets a
// surface of its own; through Xwayland, which lists each output through
// RandR, the window follows the screen and its monitors.
struct BackendCase {
    const char* name;
    bool native;
};

class OutputsComeAndGoTest : public WaylandRunTest, public testing::WithParamInterface<BackendCase> {};

TEST_P(OutputsComeAndGoTest, AnOutputThatComesIsCoveredAndOneThatGoesDoesNoHarm)
{
    start("run", GetParam().native ? nativeRun : xwaylandRun);
    ASSERT_EQ(session->run("swaymsg create_output >/dev/null"), 0);
    expectPicture("HEADLESS-2");
    ASSERT_EQ(session->run("swaymsg output HEADLESS-2 disable >/dev/null"), 0);
    EXPECT_EQ(session->exitStatus("run", 1.5), -1) << "ended with the output: " << session->errors("run");
    const Screenshot before = expectPicture("HEADLESS-1");
    EXPECT_TRUE(waitUntil(5, [&] { return session->screenshot("HEADLESS-1").rgb != before.rgb; }))
        << "output 1 no longer changes";
    terminate("run");
}

INSTANTIATE_TEST_SUITE_P(Backends, OutputsComeAndGoTest,
                         testing::Values(BackendCase{"Native", true}, BackendCase{"ThroughXwayland", false}),
                         CaseName());

// The wallpaper: under every window, whatever input comes, asleep while a
// window covers the whole output.
TEST_F(WaylandRunTest, BackgroundStaysBelowAnXWindowAndSurvivesInput)
{
    if (!haveProgram("xmessage"))
        GTEST_SKIP() << "no xmessage";
    ASSERT_TRUE(session->endWallpaper());
    session->start("wallpaper", "env -u DISPLAY ./marbleflow --background");
    expectPicture("HEADLESS-1");
    // Connected only now: the pointer it brings is drawn over the wallpaper.
    const std::unique_ptr<RfbClient> input = connectInput();
    ASSERT_TRUE(input->connected());
    constexpr unsigned green = 0x00ff00;
    session->start("window", "xmessage -bg '#00ff00' -fg '#00ff00' 'a window through Xwayland'");
    EXPECT_TRUE(waitUntil(10, [&] {
        const Screenshot shot = session->screenshot("HEADLESS-1");
        return !shot.rgb.empty() && pixelAt(shot.rgb, shot.width, shot.width / 2, shot.height / 2) == green;
    })) << "the window is not above the picture";
    ASSERT_TRUE(input->pointer(300, 300, 0));
    ASSERT_TRUE(input->tap('a'));
    EXPECT_EQ(session->exitStatus("wallpaper", 1.5), -1) << "input ended it: " << session->errors("wallpaper");
    // Under a full-screen window the compositor asks the wallpaper for no
    // frames: it sleeps (a clock tick or so for the events it takes in).
    ASSERT_EQ(session->run("swaymsg fullscreen enable >/dev/null"), 0);
    std::this_thread::sleep_for(std::chrono::duration<double>(1.5 * programTimeScale));
    const long before = processorTicks(session->identity("wallpaper").pid);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_LE(processorTicks(session->identity("wallpaper").pid) - before, 3) << "painted under the window";
    terminate("wallpaper");
}

// What a lock-screen host does: a socket already connected, in WAYLAND_SOCKET,
// and no DISPLAY or WAYLAND_DISPLAY.
TEST_F(WaylandRunTest, BackgroundOnAHostsSocketEndsWhenTheHostCloses)
{
    ASSERT_TRUE(session->endWallpaper());
    WaylandRelay host(session->waylandSocket());
    ASSERT_TRUE(host.connected()) << host.failure();
    session->start("plugin", "env -u DISPLAY -u WAYLAND_DISPLAY WAYLAND_SOCKET=" + std::to_string(host.programEnd()) +
                                 " SWAYLOCK_PLUGIN_OUTPUT_NAME=HEADLESS-1 ./marbleflow --background");
    host.programStarted();
    expectPicture("HEADLESS-1");
    host.close();
    EXPECT_EQ(session->exitStatus("plugin", 10), 0);
    EXPECT_EQ(session->errors("plugin"), "");
}

// Outputs of odd sizes and scales, and a compositor without wp_viewporter
// (where we scale the frame ourselves): the picture letterboxed on each, and
// no crash.
struct OddOutputCase {
    const char* name;
    OutputSize output;
    const char* environment;  // for the run
    bool pictureShown;        // false: too small to judge, only the run's survival counts
};

class OddOutputTest : public WaylandRunTest, public testing::WithParamInterface<OddOutputCase> {
protected:
    void SetUp() override { startSession({GetParam().output}); }
};

TEST_P(OddOutputTest, LetterboxedWithoutACrash)
{
    session->start("run", std::string("env -u DISPLAY ") + GetParam().environment + " ./marbleflow /s");
    if (GetParam().pictureShown) {
        Screenshot shot;
        EXPECT_TRUE(waitUntil(10, [&] {
            shot = session->screenshot("HEADLESS-1");
            return !shot.rgb.empty() && countPixels(shot, magenta) == 0 &&
                   countPixels(shot, 0) < shot.width * shot.height;
        })) << "no picture: " << session->errors("run");
        // Near the corners the bars are black (the outermost pixels of an
        // output of a fractional logical size may come smoothed from grim).
        for (const auto& [x, y] : {std::pair{2, 2}, {shot.width - 3, 2}, {2, shot.height - 3}}) {
            if (!shot.rgb.empty()) {
                EXPECT_EQ(pixelAt(shot.rgb, shot.width, x, y), 0u) << x << "," << y;
            }
        }
    }
    EXPECT_EQ(session->exitStatus("run", 2), -1) << "ended: " << session->errors("run");
    terminate("run");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OddOutputTest,
    testing::Values(OddOutputCase{"OnePixel", {1, 1}, "", false},
                    OddOutputCase{"ScaleThree", {1280, 720, 3}, "", true},
                    OddOutputCase{"FractionalScale", {1280, 720, 1.5}, "", true},
                    OddOutputCase{"ScaledByUsWholeScale", {1280, 720, 2}, "MARBLEFLOW_NO_VIEWPORTER=1", true},
                    OddOutputCase{"ScaledByUsFractional", {1280, 720, 1.5}, "MARBLEFLOW_NO_VIEWPORTER=1", true}),
    CaseName());

}  // namespace
