// The configuration dialog's logic, apart from its widgets: what the path field
// and the six boxes show, what OK, Cancel and "Select Image" do with them, and
// the checks on a path. Plain data and decisions, no toolkit.
#pragma once

#include <string>

// The six boxes, top to bottom.
constexpr int configBoxCount = 6;

// What the dialog's fields hold: the path text (UTF-8, as an entry holds it)
// and each box's mark, in the order of configBoxLabel.
struct ConfigForm {
    std::string path;
    bool boxes[configBoxCount] = {};
};

// What a step of the dialog leads to: whether the dialog closes, and a message
// to show in it ("" for none).
struct FormOutcome {
    bool close = false;
    std::string message;
};

// The label of box `box` (0..5): "Random Palette Changes", "Draw Random
// Shapes", "Random Effects", "Random Views", "Faster Changes", "Use Presets".
const char* configBoxLabel(int box);

// The form as the settings stand: imagePath, and each box marked when its
// option is on as the engine reads it (equal to 1; fastChange: not 0). Reads
// the settings fields only.
ConfigForm formFromSettings();

// Why `path` cannot be stored, as one sentence for the dialog, or "" when it
// can: the settings keep only UTF-8 text without a zero byte; any length.
std::string pathProblem(const std::string& path);

// Why the picture at `path` does not load, as one sentence for the dialog,
// or "" when it loads or the path is empty (no picture). OK stores such a
// path all the same: the picture may be on a disk that is not there now.
std::string pictureRefusal(const std::string& path);

// OK: when the path can be stored, writes it and the boxes (as 0 and 1) into
// the settings fields and saves them; the dialog closes when the save has
// worked. Otherwise it stays open with a message saying why; the settings file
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
