// Every vector routine against its scalar twin, on every target this processor
// runs: random pictures, and the sizes where a routine's last vector is partial.
#include "effects/effects.h"
#include "state/random.h"
#include "tests/views/view_fixture.h"
#include "vector/vector.h"
#include "views/relief.h"
#include "views/tables.h"
#include "views/views.h"

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// The vector targets this processor runs (not "scalar").
std::vector<std::string> vectorTargets()
{
    // The last runnable entry is "scalar", so pop_back() leaves only the vector targets.
    std::vector<std::string> targets = runnableVectorTargets();
    targets.pop_back();
    return targets;
}

// Runs `draw` on the painters' scalar loops, then on every vector target: each
// result must be the scalar one.
template <typename Draw>
void expectTheSameOnEveryPath(Draw draw, const std::string& what)
{
    // The scalar result is the reference. A failed ASSERT here returns from this helper only, not
    // from the calling test.
    ASSERT_TRUE(chooseVectorTarget("scalar"));
    const auto scalar = draw();
    for (const std::string& target : vectorTargets()) {
        ASSERT_TRUE(chooseVectorTarget(target));
        // The target is switched before each call, so `draw` must set up all its input itself each
        // time, as every caller's lambda does.
        EXPECT_EQ(draw(), scalar) << target << ": " << what;
    }
}

// Leaves the processor's best target in force after each test.
class VectorTwinTest : public ViewTest {
protected:
    void TearDown() override
    {
        // Puts "best" back so later tests do not run on whichever target was chosen last here.
        chooseVectorTarget("best");
        ViewTest::TearDown();
    }
};

TEST(VectorTargets, ChoosingOneByName)
{
    const std::vector<std::string> compiled = compiledVectorTargets();
    ASSERT_GE(compiled.size(), 2u);
    EXPECT_EQ(compiled[compiled.size() - 2], "portable");  // Highway's emulation, below every instruction set
    EXPECT_EQ(compiled.back(), "scalar");
    const std::vector<std::string> runnable = runnableVectorTargets();
    for (const std::string& name : runnable)
        EXPECT_NE(std::find(compiled.begin(), compiled.end(), name), compiled.end()) << name;
    // The best is in force from the start; the painters' own loops where
    // that is only the emulation, which is slower than them.
    const std::string best = runnable.front() == "portable" ? "scalar" : runnable.front();
    EXPECT_EQ(vectorTargetName(), best);

    struct Case {
        const char* name;
        bool chosen;
        std::string inForce;  // afterwards
        bool vectorPath;
    };
    // The cases run in order, and each refused name leaves in force what the case before chose.
    // "nonsense" leaves "scalar", and "AVX2" and "" leave "portable". Only "scalar" turns the
    // vector path off.
    const Case cases[] = {
        {"scalar", true, "scalar", false},
        {"nonsense", false, "scalar", false},  // refused: what was in force stays
        {"portable", true, "portable", true},
        {"AVX2", false, "portable", true},  // names are lower case
        {"", false, "portable", true},
        {"best", true, best, best != "scalar"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(chooseVectorTarget(c.name), c.chosen) << c.name;
        EXPECT_EQ(vectorTargetName(), c.inForce) << c.name;
        EXPECT_EQ(vectorPathOn(), c.vectorPath) << c.name;
    }
    // Every runnable name must be accepted and then reported back exactly.
    for (const std::string& name : runnable) {
        EXPECT_TRUE(chooseVectorTarget(name)) << name;
        EXPECT_EQ(vectorTargetName(), name);
    }
    // Leaves the best target in force, since this plain TEST has no TearDown to do it.
    chooseVectorTarget("best");
}

// Counts at and about every vector length (4 to 64 lanes), and the canvas width.
const int edgeCounts[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 639, 640, 641};

TEST_F(VectorTwinTest, TableLookupsMatchThePlainLoop)
{
    std::mt19937 random(7);
    std::vector<uint32_t> table(256);
    for (uint32_t& entry : table)
        entry = static_cast<uint32_t>(random());
    std::vector<uint8_t> in(700);
    for (uint8_t& index : in)
        index = static_cast<uint8_t>(random());
    for (const std::string& target : vectorTargets()) {
        ASSERT_TRUE(chooseVectorTarget(target));
        for (int count : edgeCounts) {
            // The output is 70 entries longer than `count` and filled with one marker value that
            // `expected` copies. Any write past `count` therefore shows up as a mismatch.
            std::vector<uint32_t> out(count + 70, 0xdeadbeef), expected(out);
            for (int i = 0; i < count; i++)
                expected[i] = table[in[i]];
            // `in` has 700 indices, enough for the largest count, 641.
            mapThroughTable(in.data(), out.data(), count, table.data());
            EXPECT_EQ(out, expected) << target << ", " << count << " pixels";
        }
    }
}

TEST_F(VectorTwinTest, MirrorMatchesThePlainLoop)
{
    std::mt19937 random(3);
    const int widths[] = {2, 6, 8, 14, 16, 18, 30, 32, 34, 62, 64, 66, 126, 128, 130, 254, 640, 642};
    for (const std::string& target : vectorTargets()) {
        ASSERT_TRUE(chooseVectorTarget(target));
        for (int width : widths) {
            // 64 spare bytes past `width` must come back untouched, which the whole-vector
            // comparison checks.
            std::vector<uint8_t> first(width + 64), second(width + 64);
            for (uint8_t& v : first)
                v = static_cast<uint8_t>(random());
            for (uint8_t& v : second)
                v = static_cast<uint8_t>(random());
            std::vector<uint8_t> expectFirst(first), expectSecond(second);
            // The left half is copied onto the right. For width 6, columns 0, 1 and 2 land on 5, 4
            // and 3. All widths are even, so there is no middle column.
            for (int x = 0; x < width / 2; x++) {
                expectFirst[width - 1 - x] = expectFirst[x];
                expectSecond[width - 1 - x] = expectSecond[x];
            }
            uint8_t* rows[] = {first.data(), second.data()};
            mirrorRowHalves(rows, 2, width);
            EXPECT_EQ(first, expectFirst) << target << ", width " << width;
            EXPECT_EQ(second, expectSecond) << target << ", width " << width;
        }
    }
}

TEST_F(VectorTwinTest, NeighbourhoodTotalsMatchThePlainSums)
{
    std::mt19937 random(5);
    const int widths[] = {3, 4, 5, 9, 16, 17, 18, 31, 33, 34, 63, 65, 66, 129, 639, 640, 641};
    for (const std::string& target : vectorTargets()) {
        ASSERT_TRUE(chooseVectorTarget(target));
        for (int width : widths) {
            std::vector<uint8_t> rows[3];
            for (auto& row : rows) {
                row.resize(width);
                // About a third of the pixels are zero, so the counts of non-zero neighbours vary
                // across the whole range.
                for (uint8_t& v : row)
                    v = random() % 3 == 0 ? 0 : static_cast<uint8_t>(random());
            }
            // Values that can't be results fill the outputs, and the checks below show that the
            // edge columns 0 and width−1 are left unwritten.
            std::vector<int16_t> sum(width, -7), count(width, -7);
            std::vector<uint8_t> softened(width, 7), lived(width, 7);
            neighbourhoodTotals(rows[0].data(), rows[1].data(), rows[2].data(), width, sum.data(), count.data(),
                                softened.data(), lived.data());
            EXPECT_EQ(sum[0], -7);
            EXPECT_EQ(count[width - 1], -7);
            EXPECT_EQ(softened[0], 7);
            EXPECT_EQ(lived[width - 1], 7);
            for (int x = 1; x < width - 1; x++) {
                int s = 0, c = 0;
                for (const auto& row : rows)
                    for (int dx = -1; dx <= 1; dx++) {
                        s += row[x + dx];
                        c += row[x + dx] != 0;
                    }
                ASSERT_EQ(sum[x], s) << target << ", width " << width << ", x " << x;
                ASSERT_EQ(count[x], c) << target << ", width " << width << ", x " << x;
                // The mean of the non-zero cells in the 3×3 block, rounded down, or 0 when all
                // nine cells are zero.
                ASSERT_EQ(softened[x], c == 0 ? 0 : s / c) << target << ", width " << width << ", x " << x;
                const int v = rows[1][x], n = c - (v != 0);
                // A Life rule on the middle cell. An empty cell with exactly three non-zero
                // neighbours is born as their mean: for example, neighbours 30, 60 and 90 give s =
                // 180 and a value of 60. A painted cell keeps its value with two or three
                // neighbours and is cleared otherwise.
                ASSERT_EQ(lived[x], v == 0 ? (n == 3 ? s / 3 : 0) : (n == 2 || n == 3 ? v : 0))
                    << target << ", width " << width << ", x " << x;
            }
        }
    }
}

// Life and soften on random canvases, dense and sparse, over several calls
// (so that each starts on what the last left): the same canvas and the same
// draws on every path.
TEST_F(VectorTwinTest, LifeAndSoftenMatchTheScalarLoops)
{
    for (int effect : {effectLife, effectSoften})
        for (int density : {1, 2, 5}) {
            // Each call repaints the canvas and reseeds the random source, so every path starts
            // from the same input.
            const auto run = [&] {
                std::mt19937 random(100 + density);
                for (int y = 0; y < canvasHeight; y++)
                    for (int x = 0; x < canvasWidth; x++)
                        canvas->line[y][x] = random() % density == 0 ? static_cast<uint8_t>(random()) : 0;
                seedRandom(static_cast<uint32_t>(effect * 10 + density));
                effectNumber = effect;
                for (int call = 0; call < 4; call++)
                    applyCanvasEffect();
                std::vector<uint8_t> result = pixels(canvas);
                // One more draw is appended, so a path that used a different number of draws gives
                // a different final byte.
                result.push_back(static_cast<uint8_t>(nextRandom()));  // the draws made
                return result;
            };
            expectTheSameOnEveryPath(run, "effect " + std::to_string(effect) + ", one pixel in " +
                                              std::to_string(density) + " painted");
        }
}

// A canvas whose sample rows hold every kind of count: none, one at either
// edge, a few, about a vector's worth, half, all; indices 1..255.
void paintReliefSamples(std::mt19937& random)
{
    // Rows come in pairs, and r / 2 % 6 picks each pair's kind. Kinds 4 and 5 both fill the whole
    // row, so full rows are the most common.
    clear_to_color(canvas, 0);
    const int fewCounts[] = {1, 3, 7, 8, 9, 15, 16, 17, 33, 65};
    for (int r = 0; r < canvasHeight; r++) {
        uint8_t* row = canvas->line[r];
        const auto colour = [&] { return static_cast<uint8_t>(1 + random() % 255); };
        switch (r / 2 % 6) {
        case 0:
            break;
        case 1:
            // A single pixel near one edge of the row.
            row[r % 4 == 0 ? 2 : canvasWidth - 4] = colour();
            break;
        case 2:
            for (int i = 0, n = fewCounts[random() % 10]; i < n; i++)
                row[2 + 2 * (random() % 318)] = colour();
            break;
        case 3:
            for (int x = 0; x < canvasWidth; x++)
                row[x] = random() % 2 ? colour() : 0;
            break;
        default:
            for (int x = 0; x < canvasWidth; x++)
                row[x] = colour();
            break;
        }
    }
}

TEST_F(VectorTwinTest, ReliefMatchesTheScalarLoopInEveryProjection)
{
    std::mt19937 random(25);
    const float scales[] = {reliefScaleStart, reliefScaleDouble, 122.23101f};
    viewNumber = viewRelief;
    viewBackground = backgroundCleared;
    // Spins and the depth speed are zeroed, and `draw` sets the angles and depth before each
    // render, so every path renders the same pose even if rendering advances them.
    reliefSpinX = reliefSpinY = reliefSpinZ = reliefDepthSpeed = 0.0f;
    const auto uniform = [&](float low, float high) {
        // A value in [low, high) in steps of a hundred-thousandth of the span. For example,
        // uniform(-3.2, 3.2) gives 0 when the draw modulo 100000 is 50000.
        return low + (high - low) * static_cast<float>(random() % 100000) / 100000.0f;
    };
    for (int round = 0; round < 4; round++) {
        paintReliefSamples(random);
        for (int projection : {0, 1, 2, 3, 4, 9})
            for (int cylinder = 0; cylinder <= 1; cylinder++)
                for (int perRow = 0; perRow <= 1; perRow++) {
                    reliefProjection = projection;
                    reliefCylinder = cylinder;
                    reliefRingPerRow = perRow;
                    // The scale, angles and depth are drawn once, outside `draw`, so the scalar
                    // and vector renders share them.
                    reliefScale = scales[random() % 3];
                    const float angles[] = {uniform(-3.2f, 3.2f), uniform(-3.2f, 3.2f), uniform(-3.2f, 3.2f)};
                    // The first round keeps depth at 0; later rounds move it within [-900, 300).
                    const float depth = round == 0 ? 0.0f : uniform(-900.0f, 300.0f);
                    const auto draw = [&] {
                        reliefAngleX = angles[0];
                        reliefAngleY = angles[1];
                        reliefAngleZ = angles[2];
                        reliefDepth = depth;
                        renderView();
                        return pixels(viewBuffer);
                    };
                    expectTheSameOnEveryPath(draw, "projection " + std::to_string(projection) + ", cylinder " +
                                                       std::to_string(cylinder) + ", ring per row " +
                                                       std::to_string(perRow) + ", round " + std::to_string(round));
                }
    }
}

// The view's mirror after the relief: the frame as a whole on every path.
TEST_F(VectorTwinTest, MirroredViewMatchesTheScalarPath)
{
    std::mt19937 random(11);
    paintReliefSamples(random);
    viewNumber = viewRelief;
    // With the mirror on, the view's mirror step runs after the relief, so each path is compared
    // on the finished frame.
    viewMirror = 1;
    reliefSpinX = reliefSpinY = reliefSpinZ = 0.0f;
    const auto draw = [] {
        reliefAngleX = 0.3f;
        reliefAngleY = -0.2f;
        reliefAngleZ = 0.1f;
        renderView();
        return pixels(viewBuffer);
    };
    expectTheSameOnEveryPath(draw, "mirrored relief");
}

}  // namespace
