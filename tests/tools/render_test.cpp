/*
 * Runs the render tool through runRenderTool, with a fresh temporary folder for each test. The
 * tests check that two runs with the same seed write identical bytes, that each output file has
 * the expected header and size, and that --set and --frames reach the saved state. They also check
 * that --bench prints its timing lines, and that bad arguments or unwritable paths end with status
 * 2 or 1 and a one-line message. Each test checks the exit status first, showing errors() when it
 * fails, then reads back the files.
 */
#include "tests/support/engine_fixture.h"

#include <nlohmann/json.hpp>

#include <string>

namespace {

class RenderToolTest : public testing::Test {
protected:
    // Runs the tool with the stored settings of an empty account.
    int render(const std::string& arguments) { return runRenderTool(out, arguments); }
    // Reads the "stderr" file in `out`, which the tests attach to failed status checks.
    std::string errors() { return readFile(out.file("stderr")); }
    TempDir out;
};

TEST_F(RenderToolTest, SameSeedGivesTheSameBytes)
{
    // Two runs with the same seed and frame count write to separate names, so the comparison sees
    // two separate outputs.
    const std::string run = " --seed 7 --frames 3 --png " + out.file("a.png") + " --canvas " + out.file("a.pgm") +
                            " --state " + out.file("a.json");
    ASSERT_EQ(render(run), 0) << errors();
    const std::string again = " --seed 7 --frames 3 --png " + out.file("b.png") + " --canvas " +
                              out.file("b.pgm") + " --state " + out.file("b.json");
    ASSERT_EQ(render(again), 0) << errors();
    for (const char* ext : {".png", ".pgm", ".json"})
        EXPECT_EQ(readFile(out.file(std::string("a") + ext)), readFile(out.file(std::string("b") + ext))) << ext;
}

TEST_F(RenderToolTest, WritesEveryOutputFormat)
{
    // With --frames 0, every format is written for the starting state, before any frame runs.
    ASSERT_EQ(render("--seed 1 --frames 0 --png " + out.file("f.png") + " --canvas " + out.file("c.pgm") +
                     " --view " + out.file("v.pgm") + " --state " + out.file("s.json")),
              0)
        << errors();

    const std::string png = readFile(out.file("f.png"));
    // At least 24 bytes are needed for the width and height slice read below.
    ASSERT_GT(png.size(), 24u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Bytes 16 to 23 are the IHDR width and height, each a big-endian 32-bit number, as the PNG
    // format lays them out.
    EXPECT_EQ(png.substr(16, 8), std::string("\0\0\x02\x80\0\0\x01\xe0", 8));  // 640 x 480

    // A binary greyscale PGM with one byte per pixel, so the file is 15 header bytes plus 640 ×
    // 480 = 307200 bytes, 307215 in all.
    const std::string header = "P5\n640 480\n255\n";
    for (const char* name : {"c.pgm", "v.pgm"}) {
        const std::string pgm = readFile(out.file(name));
        EXPECT_EQ(pgm.size(), header.size() + 640 * 480) << name;
        EXPECT_EQ(pgm.substr(0, header.size()), header) << name;
    }

    const auto state = nlohmann::json::parse(readFile(out.file("s.json")));
    EXPECT_EQ(state["frameCount"], 0);
    EXPECT_EQ(state["canvasWidth"], 640);
    EXPECT_EQ(state["imagePath"], "None");
    ASSERT_EQ(state["palette"].size(), 256u);
    EXPECT_EQ(state["palette"][0], nlohmann::json({0, 0, 0}));
}

TEST_F(RenderToolTest, SetAssignsFieldsAndFramesCount)
{
    // Each --set name=value goes into the saved state as typed: a number stays a number and a path
    // stays a string.
    ASSERT_EQ(render("--seed 1 --frames 4 --set randPallete=0 --set imagePath=/x.png --state " + out.file("s.json")),
              0)
        << errors();
    const auto state = nlohmann::json::parse(readFile(out.file("s.json")));
    EXPECT_EQ(state["randPallete"], 0);
    EXPECT_EQ(state["imagePath"], "/x.png");
    EXPECT_EQ(state["frameCount"], 4);
}

TEST_F(RenderToolTest, BenchReportsThePassAndThePresentation)
{
    ASSERT_EQ(render("--seed 1 --frames 5 --bench > " + out.file("bench.txt")), 0) << errors();
    const std::string bench = readFile(out.file("bench.txt"));
    EXPECT_NE(bench.find("pass "), std::string::npos);
    EXPECT_NE(bench.find("presentFrame"), std::string::npos);
    EXPECT_NE(bench.find("p99"), std::string::npos);
}

// Status 2 is expected for argument errors and 1 for files the tool cannot read or write.
TEST_F(RenderToolTest, BadArgumentsAndUnwritableOutputs)
{
    struct Case {
        const char* arguments;
        int status;
    };
    const Case cases[] = {
        {"--frobnicate", 2},
        {"--frames", 2},
        {"--frames -1", 2},
        {"--frames 12abc", 2},
        {"--seed x", 2},
        {"--preset 11", 2},
        {"--preset 1 --image /a.png", 2},
        {"--set noSuchField=1", 2},
        {"--set randPallete", 2},
        {"--set randPallete=one", 2},
        {"--set canvasWidth=5", 2},
        {"--image /no/such/file.png", 1},
        {"--png /no/such/folder/x.png", 1},
        {"--state /no/such/folder/x.json", 1},
        {"--canvas /no/such/folder/x.pgm", 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(render(c.arguments), c.status) << c.arguments;
        const std::string message = errors();
        EXPECT_NE(message.find("marbleflow-render: "), std::string::npos) << c.arguments;
        // Exactly one newline means the tool reports each failure on a single line.
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << c.arguments << ": " << message;
    }
    EXPECT_EQ(render("--help > /dev/null"), 0);
}

}  // namespace
