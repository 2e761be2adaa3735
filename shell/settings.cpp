// The settings store: the seven choices and the time between passes in a GLib key file.
#include "shell/settings.h"

#include "platform/home.h"
#include "state/options.h"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstdint>

namespace {

const char* const groupName = "Marbleflow Screensaver";
// The time between passes, in microseconds.
const char* const delayKey = "delay";

struct Option {
    const char* name;
    int32_t* field;
};

// In the order they are read and written.
const Option options[] = {
    {"randPallete", &randPallete}, {"drawRandShape", &drawRandShape}, {"randEffect", &randEffect},
    {"randView", &randView},       {"fastChange", &fastChange},       {"usePreset", &usePreset},
};

// Read afresh each time (GLib caches its own answer for the process, and
// takes an empty HOME for a home at the root); "" when there is no home.
std::string settingsFolder()
{
    const char* config = g_getenv("XDG_CONFIG_HOME");
    if (config && g_path_is_absolute(config))
        return std::string(config) + "/Quorvane";
    const std::string home = homeFolder();
    return home.empty() ? "" : home + "/.config/Quorvane";
}

// Reads one number into `field`; leaves it alone unless the stored text is a
// whole decimal number from `low` to `high`.
void readNumber(GKeyFile* file, const char* name, int32_t& field, int64_t low = INT32_MIN, int64_t high = INT32_MAX)
{
    gchar* text = g_key_file_get_value(file, groupName, name, nullptr);
    if (!text)
        return;
    gchar* end = nullptr;
    gint64 value = 0;
    const gchar* start = g_strstrip(text);
    if (*start) {
        errno = 0;
        value = g_ascii_strtoll(start, &end, 10);
        if (errno == 0 && end && *end == '\0' && value >= low && value <= high)
            field = static_cast<int32_t>(value);
    }
    g_free(text);
}

}  // namespace

std::string settingsFilePath()
{
    const std::string folder = settingsFolder();
    return folder.empty() ? "" : folder + "/" + groupName + ".conf";
}

void loadSettings()
{
    resetOptions();

    GKeyFile* file = g_key_file_new();
    const std::string where = settingsFilePath();
    if (!where.empty() && g_key_file_load_from_file(file, where.c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr)) {
        if (gchar* path = g_key_file_get_string(file, groupName, "Image Path", nullptr)) {
            imagePath = path;
            g_free(path);
        }
        for (const Option& option : options)
            readNumber(file, option.name, *option.field);
        // Files from before it lack it; out of range, it is the default.
        readNumber(file, delayKey, passDelay, minPassDelay, maxPassDelay);
    }
    g_key_file_free(file);
}

bool saveSettings(std::string* reason)
{
    const std::string folder = settingsFolder();
    if (folder.empty()) {
        if (reason)
            *reason = "there is no home folder to keep them in (HOME is not set, nor known to the system)";
        return false;
    }
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
        if (reason)
            *reason = "cannot make the folder " + folder + ": " + g_strerror(errno);
        return false;
    }

    // Keep whatever else the file holds (comments, other groups).
    GKeyFile* file = g_key_file_new();
    g_key_file_load_from_file(file, settingsFilePath().c_str(), G_KEY_FILE_KEEP_COMMENTS, nullptr);
    g_key_file_set_string(file, groupName, "Image Path", imagePath.c_str());
    for (const Option& option : options)
        g_key_file_set_integer(file, groupName, option.name, *option.field);
    g_key_file_set_integer(file, groupName, delayKey, passDelay);
    // Writes a temporary file and renames it over the old one.
    GError* error = nullptr;
    const gboolean saved = g_key_file_save_to_file(file, settingsFilePath().c_str(), &error);
    if (error) {
        if (reason)
            *reason = error->message;
        g_error_free(error);
    }
    g_key_file_free(file);
    return saved;
}
