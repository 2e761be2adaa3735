// The configuration dialog's logic, apart from its widgets: what the path field
// and the six boxes show, what OK, Cancel and "Select Image" do with them, and
// the checks on a path. Plain data and decisions, no toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The six boxes, top to bottom.
constexpr int configBoxCount = 6;

// What the dialog's fields hold: the path text (UTF-8, as an entry holds it),
// each box's mark, in the order of configBoxLabel, and the microseconds
// between passes the frame-rate slider stands for.
struct ConfigForm {
    std::string path;
    bool boxes[configBoxCount] = {};
    int32_t delay = 16667;
};

// The frame-rate slider's span, in passes a second.
constexpr int lowestFrameRate = 1;
constexpr int highestFrameRate = 120;

// Where the slider stands for `delay` microseconds between passes: the nearest
// whole rate, within the slider's span.
int frameRateOf(int32_t delay);

// The delay after the slider moved to `rate`: `before` when `rate` is where it
// stood for it (a stored delay between two whole rates is kept), else the
// delay of `rate` passes a second, rounded.
int32_t delayAfterSlider(int rate, int32_t before);

// What a step of the dialog leads to: whether the dialog closes, and a message
// to show in it ("" for none).
struct FormOutcome {
    bool close = false;
    std::string message;
};

// The label of box `box` (0..5): "Random Palette Changes", "Draw Random
// Shapes", "Random Effects", "Random Views", "Faster Changes", "Use Presets".
const char* configBoxLabel(int box);

// The form as the settings stand: imagePath, each box marked when its option
// is on as the engine reads it (equal to 1; fastChange: not 0), and passDelay.
// Reads the settings fields only.
ConfigForm formFromSettings();

// Why `path` cannot be stored, as one sentence for the dialog, or "" when it
// can: the settings keep only UTF-8 text without a zero byte; any length.
std::string pathProblem(const std::string& path);

// Why the picture at `path` does not load, as one sentence for the dialog,
// or "" when it loads or the path is empty (no picture). OK stores such a
// path all the same: the picture may be on a disk that is not there now.
std::string pictureRefusal(const std::string& path);

// OK: when the path can be stored, writes it, the boxes (as 0 and 1) and the
// delay into the settings fields and saves them; the dialog closes when the
// save has worked. Otherwise it stays open with a message saying why; the settings file
// is then as it was.
FormOutcome confirmForm(const ConfigForm& form);

// The path field's text after the file chooser has closed, given its text
// before and the chosen file's name in the file system's bytes (null when the
// chooser was cancelled). Cancelling leaves the text; a name the settings
// cannot keep leaves it too, with the reason in `message`.
std::string takeChosenFile(const std::string& before, const char* chosen, std::string& message);

// The one filter of the file chooser: its name, and whether a file name ends
// in one of the extensions of its five formats (.png, .bmp, .jpg, .jpeg, .jpe,
// .gif, .pcx) in any letter case.
extern const char* const imageFilterName;
bool isImageFileName(const std::string& name);

// The live preview's command line: `program` (the display mode) on the X
// window `window`, with every value as it stands in the form, the stored
// settings under them never showing through: --image PATH (--no-image for an
// empty path), each box as its --x or --no-x, --delay.
std::vector<std::string> previewArguments(const std::string& program, uint32_t window, const ConfigForm& form);
