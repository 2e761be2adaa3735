// A started engine on a memory screen, with a fixed seed; torn down after each test.
#pragma once

#include "engine/engine.h"
#include "state/canvas.h"
#include "state/pass.h"

#include <allegro.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

class EngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        screen = create_bitmap_ex(32, canvasWidth, canvasHeight);
        clear_to_color(screen, 0x123456);
        fixedSeed = 1;
        ASSERT_TRUE(startEngine());
    }
    void TearDown() override
    {
        stopEngine();
        destroy_bitmap(screen);
        screen = nullptr;
    }
};

// A fresh, empty folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Points the settings store ($XDG_CONFIG_HOME) at a fresh, empty folder for as
// long as the object lives.
class ScopedSettingsFolder {
public:
    ScopedSettingsFolder();
    ~ScopedSettingsFolder();
    ScopedSettingsFolder(const ScopedSettingsFolder&) = delete;
    ScopedSettingsFolder& operator=(const ScopedSettingsFolder&) = delete;

private:
    TempDir home_;
};

// Every pixel of an 8-bit bitmap, row by row.
std::vector<uint8_t> bitmapPixels(BITMAP* bmp);

// How many times longer than in the plain build a program the tests start may
// take (the sanitizer build runs several times slower): waitFor and waitUntil
// stretch every bound by it, and so must any other time bound on a program.
constexpr double programTimeScale = PROGRAM_TIME_SCALE;

// Runs a command line through the shell; returns its exit status (or -1).
int runCommand(const std::string& command);
// Runs the render tool with `arguments` (shell syntax) and the stored settings of
// an empty account in `dir`; its standard error goes to dir.file("stderr").
// Returns its exit status.
int runRenderTool(const TempDir& dir, const std::string& arguments);
// The whole content of a file ("" when it cannot be read).
std::string readFile(const std::string& path);

// Runs the render tool with --seed 1 and an empty settings folder; its error
// output goes to out.file("stderr").
class RenderFieldsTest : public testing::Test {
protected:
    int render(const std::string& arguments);
    // Runs it with --state added and returns the fields (empty when it fails).
    nlohmann::json stateAfter(const std::string& arguments);
    TempDir out;
};
