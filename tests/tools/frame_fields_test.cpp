/*
 * Checks the render tool's frame fields from outside, by running it with `--set` assignments and
 * reading what it writes. The first test reads back the JSON it writes with `--state`. The second
 * checks that out-of-range assignments end it with status 2 while values at the limits run. The
 * third checks the PGM `--canvas` fills against the 640 x 480 header.
 */
#include "tests/support/engine_fixture.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

class FrameFieldsTest : public testing::Test {
protected:
    // Points XDG_CONFIG_HOME into the test's own folder so the tool reads no settings from the
    // user running the suite; stderr is dropped and the exit status returned.
    int render(const std::string& arguments)
    {
        return runCommand("XDG_CONFIG_HOME='" + out.path() + "' '" RENDER_TOOL "' " + arguments + " 2>/dev/null");
    }
    TempDir out;
};

TEST_F(FrameFieldsTest, StateReportsAndSetAssignsTheSchedulingAndEffectFields)
{
    // Each `--set` goes into the state written after two frames, so the JSON shows what the
    // assignments and those frames made of them.
    ASSERT_EQ(render("--seed 3 --frames 2 --set changePeriod=1000 --set effectNumber=8 --set effectRate=0"
                     " --set driftAccelX=0.25 --set driftStepX=0 --set fadeStep=0 --set frameCount=1 --state " +
                     out.file("s.json")),
              0);
    const auto state = nlohmann::json::parse(readFile(out.file("s.json")));
    EXPECT_EQ(state["changePeriod"], 1000);
    EXPECT_EQ(state["effectNumber"], 8);
    EXPECT_EQ(state["driftStepX"], 0.5);  // two drift calls of 0.25, no re-draw in frames 1 and 2
    EXPECT_EQ(state["paletteChangeCount"], 2);
    // The fade tables hold 128 colours of three components each.
    ASSERT_EQ(state["fadeFromColours"].size(), 128u);
    EXPECT_EQ(state["fadeToColours"][0].size(), 3u);
    for (const char* name : {"brushX", "brushVY", "brushPixelX", "effectChangeCount", "viewChangeCount",
                             "driftAccelY", "driftLimitX", "driftLimitY", "driftStepY"})
        EXPECT_TRUE(state.contains(name)) << name;
}

TEST_F(FrameFieldsTest, SetRefusesValuesTheEngineCannotRunWith)
{
    // With `--frames 0` each refused assignment must end the tool with status 2 before any frame
    // runs.
    for (const char* assignment : {"changePeriod=0", "changePeriod=-5", "fadeStep=3", "fadeStep=102",
                                   "driftLimitX=7", "driftLimitY=-6.5", "brushX=1e9", "brushVY=5000",
                                   "fadeFromColours=1", "canvasNoise=101", "canvasSeedPicture=0",
                                   "canvasSeedPicture=12"})
        EXPECT_EQ(render(std::string("--frames 0 --set ") + assignment), 2) << assignment;
    // The edge values next to the refused ones (changePeriod 1, fadeStep 100, driftLimitX -6) must
    // still run a frame.
    EXPECT_EQ(render("--frames 1 --set changePeriod=1 --set fadeStep=100 --set driftLimitX=-6"), 0);
}

TEST_F(FrameFieldsTest, CanvasFillsPaintEveryPixelOrASeedPicture)
{
    // The header of an 8-bit 640 x 480 PGM; cutting it off leaves one byte per pixel.
    const std::string header = "P5\n640 480\n255\n";
    ASSERT_EQ(render("--frames 0 --set canvasNoise=100 --canvas " + out.file("noise.pgm")), 0);
    const std::string noise = readFile(out.file("noise.pgm")).substr(header.size());
    ASSERT_EQ(noise.size(), 640u * 480u);
    // At canvasNoise 100 no pixel may be left at zero.
    EXPECT_EQ(noise.find('\0'), std::string::npos);
    ASSERT_EQ(render("--frames 0 --set canvasSeedPicture=6 --canvas " + out.file("seed.pgm")), 0);
    const std::string seed = readFile(out.file("seed.pgm")).substr(header.size());
    // A seed picture must leave at least one pixel that is not zero.
    EXPECT_NE(seed, std::string(seed.size(), '\0'));
}

}  // namespace
