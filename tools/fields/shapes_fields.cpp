// Fields of the shape painter and the drawing pattern.
#include "shapes/primitives.h"
#include "shapes/shapes.h"
#include "tools/fields/fields.h"

namespace {

// A field that takes only values in low..high: sizes and colours outside them
// would break the painter's arithmetic, not just look odd.
EngineField rangedIntField(const char* name, int32_t& field, int32_t low, int32_t high)
{
    EngineField f = intField(name, field);
    f.write = [&field, low, high](const std::string& text) {
        int32_t value = 0;
        if (!parseInt(text, value) || value < low || value > high)
            return false;
        field = value;
        return true;
    };
    return f;
}

EngineField rangedFloatField(const char* name, float& field, float low, float below)
{
    EngineField f = floatField(name, field);
    f.write = [&field, low, below](const std::string& text) {
        float value = 0;
        if (!parseFloat(text, value) || value < low || value >= below)
            return false;
        field = value;
        return true;
    };
    return f;
}

void describe(FieldList& f)
{
    f.push_back(intField("shapeKind", shapeKind));
    f.push_back(rangedIntField("shapeSize", shapeSize, 1, 640));
    f.push_back(rangedFloatField("shapeColour", shapeColour, 1.0f, 129.0f));
    f.push_back(rangedFloatField("shapeColourStep", shapeColourStep, 0.0f, 128.0f));
    f.push_back(intField("shapeJitter", shapeJitter));
    f.push_back(intField("shapeOrbit", shapeOrbit));
    f.push_back(floatField("shapeOrbitAngle", shapeOrbitAngle));
    f.push_back(intField("shapeGrid", shapeGrid));
    f.push_back(intField("shapeMirror", shapeMirror));
    f.push_back(intField("shapeInner", shapeInner));
    f.push_back(intField("shapeStyleA", shapeStyleA));
    f.push_back(intField("shapeStyleB", shapeStyleB));
    f.push_back(floatField("chordSpin", chordSpin));
    EngineField pattern = rangedIntField("patternNumber", patternNumber, 1, 2);
    pattern.afterSet = [] { selectDrawingMode(1); };
    f.push_back(pattern);
}

const FieldGroup group(describe);

}  // namespace
