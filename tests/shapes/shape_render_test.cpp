// The render tool's shape fields and --stamp.
#include "tests/support/engine_fixture.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

// Adds errors(), the stderr of the last render run, so a failed assertion prints what the tool
// said.
class ShapeRenderTest : public RenderFieldsTest {
protected:
    std::string errors() { return readFile(out.file("stderr")); }
};

TEST_F(ShapeRenderTest, SetsEveryShapeFieldAndStamps)
{
    const std::string sets =
        " --set shapeKind=12 --set shapeSize=20 --set shapeColour=50.5 --set shapeColourStep=1 --set shapeMirror=1"
        " --set shapeInner=1 --set shapeStyleA=1 --set shapeStyleB=0 --set shapeJitter=0 --set shapeOrbit=0"
        " --set shapeOrbitAngle=2.5 --set shapeGrid=0 --set chordSpin=0.25 --set patternNumber=1";
    // With --frames 0 only the stamps draw: one at (100, 60), then two more at the same point, so
    // the colour advances three times.
    ASSERT_EQ(render("--frames 0" + sets + " --stamp 100,60 --stamp 100,60,2 --canvas " +
                     out.file("c.pgm") + " --state " + out.file("s.json")),
              0)
        << errors();
    const auto state = nlohmann::json::parse(readFile(out.file("s.json")));
    EXPECT_EQ(state["shapeKind"], 12);
    EXPECT_EQ(state["shapeSize"], 20);
    EXPECT_FLOAT_EQ(state["shapeColour"].get<float>(), 53.5f);  // three stamps of step 1
    EXPECT_EQ(state["shapeMirror"], 1);
    EXPECT_FLOAT_EQ(state["shapeOrbitAngle"].get<float>(), 2.5f);
    EXPECT_FLOAT_EQ(state["chordSpin"].get<float>(), 0.25f);
    EXPECT_EQ(state["patternNumber"], 1);

    // The last square, index 53, at (90, 50)-(110, 70) and its copy at (530, 50)-(550, 70).
    const std::string pgm = readFile(out.file("c.pgm"));
    // A binary P5 header for 640 by 480 with maxval 255 takes 15 bytes, then one byte per pixel
    // follows row by row, which the size check and pixel() rely on.
    const size_t header = std::string("P5\n640 480\n255\n").size();
    ASSERT_EQ(pgm.size(), header + 640 * 480);
    auto pixel = [&](int x, int y) { return static_cast<uint8_t>(pgm[header + y * 640 + x]); };
    // Size 20 about (100, 60) gives the corner (90, 50), and the mirrored copy starts at 640 - 90
    // - 20 = 530. Index 53 is the advanced colour 53.5 truncated.
    EXPECT_EQ(pixel(90, 50), 53);
    EXPECT_EQ(pixel(550, 70), 53);
    EXPECT_EQ(pixel(100, 60), 1);  // the inner square
    EXPECT_EQ(pixel(89, 50), 0);
}

TEST_F(ShapeRenderTest, RejectsValuesThePainterCannotTake)
{
    // Each argument alone must stop the run with status 2 and a prefixed message: sizes 0 and 641,
    // out-of-range colours, steps and pattern, and malformed stamps.
    for (const char* arguments : {"--set shapeSize=0", "--set shapeSize=641", "--set shapeColour=129",
                                  "--set shapeColour=0.5", "--set shapeColourStep=-1", "--set shapeColourStep=129", "--set patternNumber=3",
                                  "--stamp 1", "--stamp 1,2,0", "--stamp 20000,5", "--stamp x,y"}) {
        EXPECT_EQ(render(std::string("--frames 0 ") + arguments), 2) << arguments;
        EXPECT_NE(errors().find("marbleflow-render: "), std::string::npos) << arguments;
    }
}

TEST_F(ShapeRenderTest, BenchTimesTheStamps)
{
    // The report, redirected into bench.txt, must name paintShape and the five stamps of the
    // single stamp argument.
    ASSERT_EQ(render("--frames 1 --stamp 300,200,5 --bench > " + out.file("bench.txt")), 0) << errors();
    const std::string bench = readFile(out.file("bench.txt"));
    EXPECT_NE(bench.find("paintShape"), std::string::npos);
    EXPECT_NE(bench.find("(5 stamps)"), std::string::npos);
}

}  // namespace
