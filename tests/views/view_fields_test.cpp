// The view fields as the render tool reports and sets them.
#include "tests/support/engine_fixture.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

using ViewFieldsTest = RenderFieldsTest;

// Each field is set through the render tool's --set option with zero frames run. The reported
// state must then hold the parsed value, including negative and fractional floats.
TEST_F(ViewFieldsTest, SetAcceptsEveryViewField)
{
    struct Case {
        const char* name;
        const char* value;
        nlohmann::json expected;
    };
    const Case cases[] = {
        {"viewNumber", "3", 3},           {"viewBackground", "2", 2},        {"viewClearColour", "130", 130},
        {"viewMirror", "1", 1},           {"zoomCounter", "17", 17},         {"wobbleX", "-7.5", -7.5},
        {"wobbleY", "4", 4.0},            {"wobbleVX", "0.25", 0.25},        {"wobbleVY", "-0.5", -0.5},
        {"reliefProjection", "3", 3},     {"reliefCylinder", "1", 1},        {"reliefScale", "122.5", 122.5},
        {"reliefAngleX", "0.5", 0.5},     {"reliefAngleY", "-1.25", -1.25},  {"reliefAngleZ", "2", 2.0},
        {"reliefSpinX", "0.125", 0.125},  {"reliefSpinY", "-0.25", -0.25},   {"reliefSpinZ", "0.5", 0.5},
        {"reliefDepth", "-900", -900.0},  {"reliefDepthSpeed", "0.75", 0.75}, {"reliefRingPerRow", "0", 0},
    };
    for (const Case& c : cases) {
        const auto state = stateAfter(std::string("--frames 0 --set ") + c.name + "=" + c.value);
        EXPECT_EQ(state[c.name], c.expected) << c.name << "=" << c.value;
    }
}

TEST_F(ViewFieldsTest, ReportsTheTablesAndStartValues)
{
    // With no frames run, the state reports 400 streak entries, 256 depth entries and 64 blobs of
    // four values each.
    const auto state = stateAfter("--frames 0");
    ASSERT_EQ(state["streakTable"].size(), 400u);
    EXPECT_EQ(state["streakTable"][64], 33);
    ASSERT_EQ(state["depthTable"].size(), 256u);
    EXPECT_EQ(state["depthTable"][255], 764);
    ASSERT_EQ(state["blobs"].size(), 64u);
    EXPECT_EQ(state["blobs"][0].size(), 4u);
    EXPECT_TRUE(state["viewNumber"] >= 0 && state["viewNumber"] <= 4);  // the image start may draw one
    EXPECT_EQ(state["reliefRingPerRow"], 1);
    EXPECT_EQ(state["reliefSpinX"], 0.004f);
    EXPECT_EQ(state["reliefSpinY"], -0.003f);
    EXPECT_EQ(state["reliefSpinZ"], 0.002f);
    // Start-up may draw projection 1, which doubles the start scale, so either value is accepted.
    EXPECT_TRUE(state["reliefScale"] == 40.74367141723633f || state["reliefScale"] == 81.48734283447266f);
}

TEST_F(ViewFieldsTest, ZoomCounterWrapsAndTablesAreReadOnly)
{
    // Three zoom frames take the counter from 510 to 511, then to 0, then to 1: it counts modulo
    // 512.
    const auto state = stateAfter("--frames 3 --set viewNumber=2 --set zoomCounter=510");
    EXPECT_EQ(state["zoomCounter"], 1);
    // Exit code 2 marks a rejected assignment: a read-only table, a value that is not a number, or
    // a NaN float.
    for (const char* assignment : {"streakTable=1", "depthTable=1", "blobs=1", "viewNumber=x", "reliefScale=nan"})
        EXPECT_EQ(render(std::string("--frames 0 --set ") + assignment), 2) << assignment;
}

}  // namespace
