// Fields of the shape painter and the drawing pattern.
// Sizes and colours are bounded: outside the bounds they would break the
// painter's arithmetic, not just look odd.
#include "shapes/primitives.h"
#include "shapes/shapes.h"
#include "tools/fields/fields.h"

#include <cmath>

namespace {

void describe(FieldList& f)
{
    f.push_back(intField("shapeKind", shapeKind));
    f.push_back(intField("shapeSize", shapeSize, 1, 640));
    // 1.0 up to, not including, 129.0.
    f.push_back(floatField("shapeColour", shapeColour, 1.0f, std::nextafter(129.0f, 0.0f)));
    f.push_back(floatField("shapeColourStep", shapeColourStep, 0.0f, 128.0f));
    f.push_back(intField("shapeJitter", shapeJitter));
    f.push_back(intField("shapeOrbit", shapeOrbit));
    f.push_back(floatField("shapeOrbitAngle", shapeOrbitAngle));
    f.push_back(intField("shapeGrid", shapeGrid));
    f.push_back(intField("shapeMirror", shapeMirror));
    f.push_back(intField("shapeInner", shapeInner));
    f.push_back(intField("shapeStyleA", shapeStyleA));
    f.push_back(intField("shapeStyleB", shapeStyleB));
    f.push_back(floatField("chordSpin", chordSpin));
    EngineField pattern = intField("patternNumber", patternNumber, 1, 2);
    pattern.afterSet = [] { selectDrawingMode(1); };
    f.push_back(pattern);
}

const FieldGroup group(describe);

}  // namespace
