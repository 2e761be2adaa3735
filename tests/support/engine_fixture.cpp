/*
 * Test helpers: a uniquely named temporary folder removed with its object, an XDG_CONFIG_HOME
 * override scoped to one, row-by-row pixel copies, shell commands reduced to exit codes, and the
 * render tool run through them with its error output kept in a file that stateAfter reports on
 * failure.
 */
#include "tests/support/engine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

TempDir::TempDir()
{
    std::random_device entropy;
    // create_directory is false when the name already exists, so another random name is drawn
    // until one is new.
    for (;;) {
        auto candidate = std::filesystem::temp_directory_path() / ("marbleflow-test-" + std::to_string(entropy()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir()
{
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

ScopedSettingsFolder::ScopedSettingsFolder()
{
    setenv("XDG_CONFIG_HOME", home_.path().c_str(), 1);
}

ScopedSettingsFolder::~ScopedSettingsFolder()
{
    unsetenv("XDG_CONFIG_HOME");
}

std::vector<uint8_t> bitmapPixels(BITMAP* bmp)
{
    std::vector<uint8_t> all;
    // Rows are read through line pointers, so any padding between rows is skipped.
    for (int y = 0; y < bmp->h; y++)
        all.insert(all.end(), bmp->line[y], bmp->line[y] + bmp->w);
    return all;
}

int runCommand(const std::string& command)
{
    const int status = std::system(command.c_str());
    // The wait status of a normal exit: no signal bits, the code in the second byte.
    if (status == -1 || (status & 0x7f) != 0)
        return -1;
    // Exit code 3 gives status 0x300, so 3 is returned.
    return (status >> 8) & 0xff;
}

int runRenderTool(const TempDir& dir, const std::string& arguments)
{
    return runCommand("XDG_CONFIG_HOME='" + dir.path() + "' '" RENDER_TOOL "' " + arguments + " 2>'" +
                      dir.file("stderr") + "'");
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

int RenderFieldsTest::render(const std::string& arguments)
{
    return runRenderTool(out, "--seed 1 " + arguments);
}

nlohmann::json RenderFieldsTest::stateAfter(const std::string& arguments)
{
    const int status = render(arguments + " --state " + out.file("s.json"));
    EXPECT_EQ(status, 0) << readFile(out.file("stderr"));
    // An empty object stands in, so the JSON parse never sees a file that may be missing.
    if (status != 0)
        return nlohmann::json::object();
    return nlohmann::json::parse(readFile(out.file("s.json")));
}
