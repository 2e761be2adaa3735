// Fields of the presets.
#include "looks/presets.h"
#include "tools/fields/fields.h"

namespace {

// The three counters can be set; the table can only be read.
void describe(FieldList& f)
{
    f.push_back(intField("presetIndex", presetIndex));
    f.push_back(intField("presetStepPeriod", presetStepPeriod));
    f.push_back(intField("presetStepCount", presetStepCount));
    f.push_back(readOnlyField("presetTable", [] {
        nlohmann::json rows = nlohmann::json::array();
        // Each row becomes a positional array of 21 values, so a reader picks out columns by
        // place. Reordering or adding members here shifts every later column.
        for (const PresetRow& r : presetTable)
            rows.push_back({r.seedPicture, r.paletteNumber, r.effectCode, r.viewCode, r.stepLength, r.viewBackground,
                            r.viewClearColour, r.viewMirror, r.effectRate, r.invertPalette, r.hueSpeed, r.reliefDepth,
                            r.reliefSpinX, r.reliefSpinY, r.reliefSpinZ, r.reliefDepthSpeed, r.reliefScale,
                            r.reliefProjection, r.reliefCylinder, r.reliefRingPerRow, r.tickRate});
        return rows;
    }));
}

const FieldGroup group(describe);

}  // namespace
