// Fields of the view tables, the views and the relief view.
#include "tools/fields/fields.h"
#include "views/relief.h"
#include "views/tables.h"
#include "views/views.h"

namespace {

// Three groups in one list: the view settings and counters, the view tables with their moving
// state, and the relief view.
void describe(FieldList& f)
{
    f.push_back(intField("viewNumber", viewNumber));
    f.push_back(intField("viewBackground", viewBackground));
    f.push_back(intField("viewClearColour", viewClearColour));
    f.push_back(intField("viewMirror", viewMirror));
    // uintField parses as int32, so zoomCounter takes only 0..INT32_MAX.
    f.push_back(uintField("zoomCounter", zoomCounter));

    // The lengths 400 and 256 are fixed here and must match the tables' sizes, or the copy reads
    // past their ends.
    f.push_back(readOnlyField("streakTable", [] { return nlohmann::json(std::vector<int32_t>(streakTable, streakTable + 400)); }));
    f.push_back(readOnlyField("depthTable", [] { return nlohmann::json(std::vector<int32_t>(depthTable, depthTable + 256)); }));
    f.push_back(readOnlyField("blobs", [] {
        nlohmann::json all = nlohmann::json::array();
        // Each blob is reported as [x, y, vx, vy]; blobs cannot be set.
        for (const ViewBlob& b : blobs)
            all.push_back({b.x, b.y, b.vx, b.vy});
        return all;
    }));
    // With no bounds given, these take any finite float.
    f.push_back(floatField("wobbleX", wobbleX));
    f.push_back(floatField("wobbleY", wobbleY));
    f.push_back(floatField("wobbleVX", wobbleVX));
    f.push_back(floatField("wobbleVY", wobbleVY));

    f.push_back(intField("reliefProjection", reliefProjection));
    f.push_back(intField("reliefCylinder", reliefCylinder));
    f.push_back(floatField("reliefScale", reliefScale));
    f.push_back(floatField("reliefAngleX", reliefAngleX));
    f.push_back(floatField("reliefAngleY", reliefAngleY));
    f.push_back(floatField("reliefAngleZ", reliefAngleZ));
    f.push_back(floatField("reliefSpinX", reliefSpinX));
    f.push_back(floatField("reliefSpinY", reliefSpinY));
    f.push_back(floatField("reliefSpinZ", reliefSpinZ));
    f.push_back(floatField("reliefDepth", reliefDepth));
    f.push_back(floatField("reliefDepthSpeed", reliefDepthSpeed));
    f.push_back(intField("reliefRingPerRow", reliefRingPerRow));
}

// Registers describe with the field registry at start-up.
const FieldGroup group(describe);

}  // namespace
