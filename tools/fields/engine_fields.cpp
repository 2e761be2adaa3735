// Fields of the shared state, the pixel table, the paint palette and the options.
#include "palettes/palette.h"
#include "palettes/pixel_table.h"
#include "state/canvas.h"
#include "state/options.h"
#include "state/pass.h"
#include "tools/fields/fields.h"

namespace {

// Adds the fields in no particular order; allEngineFields sorts the whole list by name, so where a
// field is pushed here does not change where it is reported.
void describe(FieldList& f)
{
    f.push_back(readOnlyField("canvasWidth", [] { return nlohmann::json(canvasWidth); }));
    f.push_back(readOnlyField("canvasHeight", [] { return nlohmann::json(canvasHeight); }));
    f.push_back(intField("frameCount", frameCount));
    f.push_back(intField("tickCount", tickCount));
    f.push_back(readOnlyField("tickSpeed", [] { return nlohmann::json(tickSpeed); }));
    f.push_back(readOnlyField("pixelTable", [] {
        // Copies the table's 256 entries into a JSON array on every read. As a readOnlyField it
        // has an empty write, so it can be reported but not set.
        return nlohmann::json(std::vector<uint32_t>(pixelTable, pixelTable + 256));
    }));
    f.push_back(readOnlyField("palette", [] {
        nlohmann::json entries = nlohmann::json::array();
        // Each RGB entry becomes a three-element array [r, g, b], giving an array of arrays.
        for (const RGB& c : paintPalette)
            entries.push_back({c.r, c.g, c.b});
        return entries;
    }));
    f.push_back(textField("imagePath", imagePath));
    f.push_back(intField("randPallete", randPallete));
    f.push_back(intField("drawRandShape", drawRandShape));
    f.push_back(intField("randEffect", randEffect));
    f.push_back(intField("randView", randView));
    f.push_back(intField("fastChange", fastChange));
    f.push_back(intField("usePreset", usePreset));
}

// Constructed during static initialisation, this adds describe to the registry; describe itself
// runs only when allEngineFields is called.
const FieldGroup group(describe);

}  // namespace
