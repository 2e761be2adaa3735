// The configuration dialog's logic: fields to the form and back, OK, the file
// chooser's result, the path checks and the image filter.
#include "shell/config_form.h"

#include "shell/display_options.h"
#include "shell/picture_check.h"
#include "shell/settings.h"
#include "state/options.h"

#include <glib.h>

#include <cstdint>

const char* const imageFilterName = "Image (*.png,*.bmp,*.jpg,*.jpeg,*.jpe,*.gif,*.pcx)";

namespace {

// Ties a dialog box to its label, to the settings field it edits and to the matching member of
// SettingOverrides the preview fills.
struct Box {
    const char* label;
    int32_t* option;
    std::optional<int32_t> SettingOverrides::*override;  // its display-mode option
};

// Index i here is box i everywhere: formFromSettings, confirmForm and previewArguments all walk
// this table in the same order.
const Box boxes[configBoxCount] = {
    {"Random Palette Changes", &randPallete, &SettingOverrides::randPallete},
    {"Draw Random Shapes", &drawRandShape, &SettingOverrides::drawRandShape},
    {"Random Effects", &randEffect, &SettingOverrides::randEffect},
    {"Random Views", &randView, &SettingOverrides::randView},
    {"Faster Changes", &fastChange, &SettingOverrides::fastChange},
    {"Use Presets", &usePreset, &SettingOverrides::usePreset},
};

// Microseconds per pass, rounded to nearest: rate 60 gives 1000030 / 60 = 16667. Callers clamp the
// rate to 1..120 first, so it is never zero.
int32_t delayOfRate(int rate)
{
    return int32_t((1000000 + rate / 2) / rate);
}

const char* const imageExtensions[] = {".png", ".bmp", ".jpg", ".jpeg", ".jpe", ".gif", ".pcx"};

}  // namespace

// For 16667 this gives 1008333 / 16667 = 60. A delay above about two seconds rounds to 0 and is
// raised to 1.
int frameRateOf(int32_t delay)
{
    if (delay <= 0)
        return highestFrameRate;
    const int rate = int((1000000 + delay / 2) / delay);
    return rate < lowestFrameRate ? lowestFrameRate : rate > highestFrameRate ? highestFrameRate : rate;
}

int32_t delayAfterSlider(int rate, int32_t before)
{
    // A stored 16000 shows as 1008000 / 16000 = 63; leaving the slider at 63 keeps 16000 instead
    // of turning it into delayOfRate(63) = 15873.
    if (rate == frameRateOf(before))
        return before;
    if (rate < lowestFrameRate)
        rate = lowestFrameRate;
    if (rate > highestFrameRate)
        rate = highestFrameRate;
    return delayOfRate(rate);
}

const char* configBoxLabel(int box)
{
    return box >= 0 && box < configBoxCount ? boxes[box].label : "";
}

ConfigForm formFromSettings()
{
    ConfigForm form;
    form.path = imagePath;
    for (int i = 0; i < configBoxCount; i++)
        form.boxes[i] = boxes[i].option == &fastChange ? *boxes[i].option != 0 : *boxes[i].option == 1;
    form.delay = passDelay;
    return form;
}

std::string pathProblem(const std::string& path)
{
    // With its length given, g_utf8_validate also refuses a zero byte.
    if (!g_utf8_validate(path.data(), gssize(path.size()), nullptr))
        return "This file name is not UTF-8 text, which the settings cannot keep: rename the file or choose "
               "another.";
    return "";
}

std::string pictureRefusal(const std::string& path)
{
    std::string summary;
    // The summary is read only when the check fails.
    if (path.empty() || checkPictureFile(path, summary))
        return "";
    return "This picture does not load: " + summary + ".";
}

FormOutcome confirmForm(const ConfigForm& form)
{
    FormOutcome outcome;
    // The path is checked before any field is written, so a refused path leaves every settings
    // field as it was.
    outcome.message = pathProblem(form.path);
    if (!outcome.message.empty())
        return outcome;
    imagePath = form.path;
    for (int i = 0; i < configBoxCount; i++)
        *boxes[i].option = form.boxes[i] ? 1 : 0;
    passDelay = form.delay;
    std::string reason;
    if (!saveSettings(&reason)) {
        outcome.message = "The settings could not be saved (" + reason + "); the stored ones are unchanged.";
        return outcome;
    }
    outcome.close = true;
    return outcome;
}

std::string takeChosenFile(const std::string& before, const char* chosen, std::string& message)
{
    message.clear();
    // A null name is the chooser's Cancel.
    if (!chosen)
        return before;
    message = pathProblem(chosen);
    // The name arrives in file-system bytes; one that is not valid UTF-8 keeps the old text and
    // gives the reason.
    return message.empty() ? std::string(chosen) : before;
}

bool isImageFileName(const std::string& name)
{
    for (const char* extension : imageExtensions) {
        const size_t length = std::char_traits<char>::length(extension);
        // Only the last `length` bytes are compared, ignoring ASCII case, so "photo.JPG" matches
        // ".jpg".
        if (name.size() >= length &&
            g_ascii_strcasecmp(name.c_str() + name.size() - length, extension) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> previewArguments(const std::string& program, uint32_t window, const ConfigForm& form)
{
    SettingOverrides values;
    values.imagePath = form.path;
    for (int i = 0; i < configBoxCount; i++)
        values.*boxes[i].override = form.boxes[i] ? 1 : 0;
    values.passDelay = form.delay;
    // The window number is passed in decimal.
    std::vector<std::string> arguments = {program, "--window-id", std::to_string(window)};
    for (std::string& word : overrideWords(values))
        arguments.push_back(std::move(word));
    return arguments;
}
