// The libFuzzer harness of the settings file reader: each input is the
// settings file, read by loadSettings as every start reads it. Each of the
// seven values comes out as its default or as one the file names (a value
// the file does not name stays the default); the image path is valid UTF-8
// without a zero byte. A broken check aborts, and libFuzzer keeps the input.
#include "shell/settings.h"
#include "state/options.h"

#include <glib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace {

std::filesystem::path folder;

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    folder = std::filesystem::temp_directory_path() /
             ("marbleflow-fuzz-settings-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder / "Quorvane");
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    std::atexit(removeFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    FILE* file = std::fopen(settingsFilePath().c_str(), "wb");
    if (!file)
        std::abort();
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    // Not a default: a load that finds no readable value keeps it.
    usePreset = 77;
    loadSettings();
    const auto named = [&](const char* name) { return text.find(name) != std::string::npos; };
    check(g_utf8_validate(imagePath.data(), gssize(imagePath.size()), nullptr));
    check(imagePath.find('\0') == std::string::npos);
    check(imagePath == "None" || named("Image Path"));
    check(randPallete == 1 || named("randPallete"));
    check(drawRandShape == 1 || named("drawRandShape"));
    check(randEffect == 1 || named("randEffect"));
    check(randView == 1 || named("randView"));
    check(fastChange == 0 || named("fastChange"));
    check(usePreset == 77 || named("usePreset"));
    return 0;
}
