// Fields of the canvas effects: the current effect and the drift state.
#include "effects/effects.h"
#include "tools/fields/fields.h"

namespace {

void describe(FieldList& f)
{
    f.push_back(intField("effectNumber", effectNumber));
    f.push_back(floatField("driftAccelX", driftAccelX));
    f.push_back(floatField("driftAccelY", driftAccelY));
    // The drift wraps a shifted copy back with one step, which holds for shifts up to 6.
    f.push_back(floatField("driftLimitX", driftLimitX, -6.0f, 6.0f));
    f.push_back(floatField("driftLimitY", driftLimitY, -6.0f, 6.0f));
    f.push_back(floatField("driftStepX", driftStepX));
    f.push_back(floatField("driftStepY", driftStepY));
}

const FieldGroup group(describe);

}  // namespace
