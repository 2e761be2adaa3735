// The palette fields as the render tool reports and sets them.
#include "tests/support/engine_fixture.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

using PaletteFieldsTest = RenderFieldsTest;

// With no frames run, the snapshot still holds its starting contrast of 1. After one frame, each
// listed field in the snapshot matches the live field. An unchanged cyclePrevPos shows that this
// first frame rebuilt the palette from the snapshot instead of turning the cycle.
TEST_F(PaletteFieldsTest, FirstFrameRebuildsFromTheStartingSnapshot)
{
    const auto before = stateAfter("--frames 0");
    EXPECT_EQ(before["paletteSnapshot"]["paletteContrast"], 1);

    const auto after = stateAfter("--frames 1");
    for (const char* name : {"hueAngle", "saturationShift", "brightnessShift", "paletteContrast", "cycleRepeat",
                             "paletteNumber", "stripeMode", "invertPalette"})
        EXPECT_EQ(after["paletteSnapshot"][name], after[name]) << name;
    EXPECT_EQ(after["cyclePrevPos"], before["cyclePrevPos"]) << "a rebuild, not a rotation";
}

TEST_F(PaletteFieldsTest, SetAcceptsEveryPaletteField)
{
    struct Case {
        const char* name;
        const char* value;
        nlohmann::json expected;
    };
    // pulseDirection appears twice, once as a bare comma list and once as a bracketed array. Both
    // forms must come back as the same four-element JSON array.
    const Case cases[] = {
        {"hueAngle", "90.5", 90.5},          {"hueSpeed", "-2.25", -2.25},       {"saturationShift", "-0.5", -0.5},
        {"brightnessShift", "0.125", 0.125}, {"paletteContrast", "-7", -7},      {"stripeMode", "2", 2},
        {"cycleRepeat", "4", 4},             {"cyclePos", "33.5", 33.5},         {"cyclePrevPos", "12", 12.0},
        {"cycleSpeed", "2.5", 2.5},          {"cycleDirection", "17", 17},       {"pulseDirection", "1,0,1,1", {1, 0, 1, 1}},
        {"pulseDirection", "[0,1,1,0]", {0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        // With --frames 0 no frame runs after the assignment, so the reported value is exactly
        // what --set stored.
        const auto state = stateAfter(std::string("--frames 0 --set ") + c.name + "=" + c.value);
        EXPECT_EQ(state[c.name], c.expected) << c.name << "=" << c.value;
    }
}

TEST_F(PaletteFieldsTest, PaletteNumberAndInversionRebuildThePalette)
{
    const auto state = stateAfter("--frames 0 --set paletteNumber=5 --set invertPalette=1");
    EXPECT_EQ(state["paletteNumber"], 5);
    EXPECT_EQ(state["invertPalette"], 1);
    // Palette 5 opens with (55, 2, 1); inverted that is (8, 61, 62).
    EXPECT_EQ(state["sourceCycle1"][0], nlohmann::json({8, 61, 62}));
    // Inversion reaches the reported cycle, which holds 128 entries. The white entry 130 of the
    // base palette stays (63, 63, 63) with inversion on.
    EXPECT_EQ(state["sourceCycle1"].size(), 128u);
    EXPECT_EQ(state["basePalette"][130], nlohmann::json({63, 63, 63}));
}

TEST_F(PaletteFieldsTest, RejectsMalformedValues)
{
    // Each of these must make the tool exit with status 2. The cases cover three or five pulse
    // flags, a flag of 2, a trailing comma, letters, an empty list, a non-numeric palette number
    // and nan for a float. They also cover the derived tables basePalette, sourceCycle2 and
    // paletteSnapshot, which --set refuses.
    for (const char* assignment : {"pulseDirection=1,0,1", "pulseDirection=1,0,1,2", "pulseDirection=1,0,1,0,",
                                   "pulseDirection=a,b,c,d", "pulseDirection=", "paletteNumber=x", "cyclePos=nan",
                                   "basePalette=1", "sourceCycle2=1", "paletteSnapshot=0"}) {
        EXPECT_EQ(render(std::string("--frames 0 --set ") + assignment), 2) << assignment;
    }
}

TEST_F(PaletteFieldsTest, SwatchPaintsTheCycleAsBands)
{
    ASSERT_EQ(render("--swatch --frames 0 --canvas " + out.file("c.pgm")), 0) << readFile(out.file("stderr"));
    const std::string pgm = readFile(out.file("c.pgm"));
    const std::string header = "P5\n640 480\n255\n";
    ASSERT_EQ(pgm.size(), header.size() + 640 * 480);
    for (int y : {0, 239, 479})
        for (int x : {0, 4, 5, 320, 634, 635, 639})
            EXPECT_EQ(uint8_t(pgm[header.size() + y * 640 + x]), 1 + x / 5) << x << ", " << y;
}

}  // namespace
