// Fields of the frame controller: scheduling, the brush point, the change counters, the fade.
#include "engine/frame.h"
#include "tools/fields/fields.h"

#include <climits>

namespace {

nlohmann::json colours(const RGB (&entries)[128])
{
    nlohmann::json list = nlohmann::json::array();
    for (const RGB& c : entries)
        list.push_back({c.r, c.g, c.b});
    return list;
}

void describe(FieldList& f)
{
    // A period below 1 would divide by zero in the random events.
    f.push_back(intField("changePeriod", changePeriod, 1, INT32_MAX));
    // Bounded so that the swing about the centre stays far inside what a 32-bit
    // brushPixelX can hold.
    f.push_back(floatField("brushX", brushX, -1e6f, 1e6f));
    f.push_back(floatField("brushY", brushY, -1e6f, 1e6f));
    f.push_back(floatField("brushVX", brushVX, -1000.0f, 1000.0f));
    f.push_back(floatField("brushVY", brushVY, -1000.0f, 1000.0f));
    f.push_back(intField("brushPixelX", brushPixelX));
    f.push_back(intField("brushPixelY", brushPixelY));
    f.push_back(intField("paletteChangeCount", paletteChangeCount));
    f.push_back(intField("effectChangeCount", effectChangeCount));
    f.push_back(intField("viewChangeCount", viewChangeCount));
    // The fade counts down by 2 to 0; other values would never end it.
    EngineField fade = intField("fadeStep", fadeStep, 0, 100);
    fade.write = [inner = fade.write](const std::string& text) {
        int32_t value = 0;
        return parseInt(text, value) && value % 2 == 0 && inner(text);
    };
    f.push_back(fade);
    f.push_back(readOnlyField("fadeFromColours", [] { return colours(fadeFromColours); }));
    f.push_back(readOnlyField("fadeToColours", [] { return colours(fadeToColours); }));
}

const FieldGroup group(describe);

}  // namespace
