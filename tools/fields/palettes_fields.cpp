// Fields of palette building and palette animation.
#include "palettes/animation.h"
#include "palettes/build.h"
#include "palettes/palette.h"
#include "tools/fields/fields.h"

#include <sstream>

namespace {

// Reads count consecutive entries from entries, so the caller must pass a pointer with that many
// entries behind it.
nlohmann::json colours(const RGB* entries, int count)
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < count; i++)
        list.push_back({entries[i].r, entries[i].g, entries[i].b});
    return list;
}

// Four flags, 0 or 1, as "a,b,c,d" or as --state prints them ("[a,b,c,d]").
bool parsePulseDirections(std::string text)
{
    // Drops the brackets that --state prints, so "[1,0,1,0]" becomes "1,0,1,0".
    if (text.size() >= 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    int32_t flags[4] = {};
    std::istringstream parts(text);
    std::string part;
    int count = 0;
    // An empty part, such as the one between the commas in "1,,0,1", fails parseInt. A fifth part
    // fails on count == 4 before flags is indexed past its end.
    while (std::getline(parts, part, ',')) {
        if (count == 4 || !parseInt(part, flags[count]) || (flags[count] != 0 && flags[count] != 1))
            return false;
        count++;
    }
    // getline yields no empty last part after a trailing comma, so "1,0,1,0," would still count
    // four; hence the back() check. Empty text stops at count != 4 before back() is reached.
    if (count != 4 || text.back() == ',')
        return false;
    // Copied only after all four parts pass, so bad text leaves pulseDirection as it was.
    std::copy(flags, flags + 4, pulseDirection);
    return true;
}

void describe(FieldList& f)
{
    EngineField number = intField("paletteNumber", paletteNumber);
    // buildPalette runs after the assignments when paletteNumber was set; the same hook is
    // attached to invertPalette below.
    number.afterSet = buildPalette;
    f.push_back(number);
    EngineField invert = intField("invertPalette", invertPalette);
    invert.afterSet = buildPalette;
    f.push_back(invert);
    f.push_back(floatField("hueAngle", hueAngle));
    f.push_back(floatField("hueSpeed", hueSpeed));
    f.push_back(floatField("saturationShift", saturationShift));
    f.push_back(floatField("brightnessShift", brightnessShift));
    f.push_back(intField("paletteContrast", paletteContrast));
    f.push_back(intField("stripeMode", stripeMode));
    f.push_back(intField("cycleRepeat", cycleRepeat));
    f.push_back(floatField("cyclePos", cyclePos));
    f.push_back(floatField("cyclePrevPos", cyclePrevPos));
    f.push_back(floatField("cycleSpeed", cycleSpeed));
    f.push_back(intField("cycleDirection", cycleDirection));
    f.push_back({"pulseDirection",
                 [] { return nlohmann::json(std::vector<int32_t>(pulseDirection, pulseDirection + 4)); },
                 parsePulseDirections});
    f.push_back(readOnlyField("basePalette", [] { return colours(basePalette, 256); }));
    // The +1 skips element 0, so entries 1..128 are reported.
    f.push_back(readOnlyField("sourceCycle1", [] { return colours(sourceCycle1 + 1, 128); }));
    f.push_back(readOnlyField("sourceCycle2", [] { return colours(sourceCycle2 + 1, 128); }));
    f.push_back(readOnlyField("sourceCycle4", [] { return colours(sourceCycle4 + 1, 128); }));
    // Reported as an object keyed by name, unlike the positional preset rows.
    f.push_back(readOnlyField("paletteSnapshot", [] {
        const PaletteSnapshot& s = paletteSnapshot;
        return nlohmann::json{{"hueAngle", s.hueAngle},
                              {"saturationShift", s.saturationShift},
                              {"brightnessShift", s.brightnessShift},
                              {"paletteContrast", s.paletteContrast},
                              {"cycleRepeat", s.cycleRepeat},
                              {"paletteNumber", s.paletteNumber},
                              {"stripeMode", s.stripeMode},
                              {"invertPalette", s.invertPalette}};
    }));
}

const FieldGroup group(describe);

}  // namespace
