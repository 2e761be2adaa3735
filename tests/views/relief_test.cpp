#include "tests/views/view_fixture.h"
#include "views/relief.h"
#include "views/tables.h"
#include "views/views.h"

#include <vector>

namespace {

// The relief view with the point cloud held still: no spin, no depth motion.
class ReliefTest : public ViewTest {
protected:
    void SetUp() override
    {
        ViewTest::SetUp();
        viewNumber = 4;
        reliefSpinX = reliefSpinY = reliefSpinZ = 0.0f;
        fillCanvas(0);
    }
};

// One sample of colour 30 at (330, 250): X = 10, Y = 10, Z = -136, so
// Zf = 120 and D = 136, an angle of 120 / reliefScale = 0.9375 pi.
TEST_F(ReliefTest, EachProjectionPlacesThePoint)
{
    struct Case {
        int projection;
        std::vector<std::pair<int, int>> targets;
    };
    const Case cases[] = {
        {0, {{338, 258}}},  // 320 + 2560 / 136
        {1, {{310, 241}}},  // 320 + 10 cos, 240 + 10 sin
        {2, {{318, 238}}},  // tan = -0.199
        {3, {{354, 274}, {286, 274}, {354, 206}, {286, 206}}},  // sqrt(1200), four times
        {4, {{341, 261}}},  // (2560 * 136 + 320) / 16384
        {9, {{341, 261}}},  // any other value: inverse perspective
    };
    canvas->line[250][330] = 30;
    for (const Case& c : cases) {
        reliefProjection = c.projection;
        renderView();
        for (auto [x, y] : c.targets)
            EXPECT_EQ(viewBuffer->line[y][x], 30) << "projection " << c.projection << " at " << x << "," << y;
        EXPECT_EQ(countOther(viewBuffer, 0), static_cast<int>(c.targets.size())) << "projection " << c.projection;
    }
}

TEST_F(ReliefTest, SquareRootFoldSkipsNegativeProducts)
{
    reliefProjection = 3;
    canvas->line[250][310] = 30;  // X = -10: X Zf < 0
    canvas->line[230][330] = 30;  // Y = -10: Y Zf < 0
    renderView();
    EXPECT_EQ(countOther(viewBuffer, 0), 0);
}

// The centre sample (320, 240) lands on the centre in every projection while
// D > 0. With no turn D = 256 - 4q - reliefDepth.
TEST_F(ReliefTest, PointsOnOrBehindTheViewerAreSkipped)
{
    struct Case {
        uint8_t colour;
        float depth;
        bool drawn;
    };
    const Case cases[] = {
        {63, 0.0f, true},  // D 4
        {64, 0.0f, false},  // D 0
        {63, 10.0f, false},  // D -6
        {10, 300.0f, false},  // D -84
        {10, -1000.0f, true},  // D 1216
        {192, 0.0f, false},  // folds to 64: D 0
    };
    for (int projection = 0; projection <= 4; projection++)
        for (const Case& c : cases) {
            canvas->line[240][320] = c.colour;
            reliefProjection = projection;
            reliefDepth = c.depth;
            renderView();
            EXPECT_EQ(viewBuffer->line[240][320], c.drawn ? c.colour : 0)
                << "projection " << projection << " colour " << int(c.colour) << " depth " << c.depth;
            EXPECT_EQ(countOther(viewBuffer, 0), c.drawn ? 1 : 0);
        }
}

TEST_F(ReliefTest, ColourZeroIsNeverAPoint)
{
    viewBackground = 1;
    clear_to_color(viewBuffer, 9);
    reliefSpinX = 0.3f;
    for (int cylinder : {0, 1})
        for (int projection = 0; projection <= 4; projection++) {
            reliefCylinder = cylinder;
            reliefProjection = projection;
            renderView();
            EXPECT_EQ(countOther(viewBuffer, 9), 0) << "cylinder " << cylinder << " projection " << projection;
        }
}

// Index p above 128 takes the depth of p - 128 but keeps its own colour.
TEST_F(ReliefTest, HighIndicesFoldIntoTheCycleForDepthOnly)
{
    struct Case {
        uint8_t colour;
        int x, y, tx, ty;
    };
    const Case cases[] = {
        {40, 330, 250, 346, 266},  // D 96
        {168, 330, 250, 346, 266},
        {1, 330, 250, 330, 250},  // D 252
        {129, 330, 250, 330, 250},  // unfolded, D would be -260
    };
    for (const Case& c : cases) {
        fillCanvas(0);
        canvas->line[c.y][c.x] = c.colour;
        renderView();
        EXPECT_EQ(viewBuffer->line[c.ty][c.tx], c.colour) << int(c.colour);
        EXPECT_EQ(countOther(viewBuffer, 0), 1) << int(c.colour);
    }
}

// At ring angle 0 a sample sits at X = 4q - 32, Z = 0; with reliefDepth -256,
// D = 256 and the projection shows X unscaled.
TEST_F(ReliefTest, NegativeRingRadiiLieOnTheFarSide)
{
    struct Case {
        uint8_t colour;
        int tx;
    };
    const Case cases[] = {{1, 292}, {7, 316}, {129, 292}, {8, 320}, {15, 348}};
    reliefCylinder = 1;
    reliefDepth = -256.0f;
    for (const Case& c : cases) {
        fillCanvas(0);
        canvas->line[240][100] = c.colour;
        renderView();
        EXPECT_EQ(viewBuffer->line[240][c.tx], c.colour) << int(c.colour);
        EXPECT_EQ(countOther(viewBuffer, 0), 1) << int(c.colour);
    }
}

// Eighty painted samples with gaps between them turn the ring by 80 steps of
// 0.8125: 65/256 of a turn. The next row's sample starts there only when the
// angle runs on from row to row.
TEST_F(ReliefTest, RingAngleRunsOnOnlyWithoutThePerRowRestart)
{
    reliefCylinder = 1;
    reliefDepth = -256.0f;
    for (int i = 0; i < 80; i++)
        canvas->line[238][2 + 4 * i] = 3;
    canvas->line[240][2] = 20;  // ring radius 48
    const std::pair<int, int> cases[] = {{1, 368}, {0, 318}};
    for (auto [perRow, tx] : cases) {
        reliefRingPerRow = perRow;
        renderView();
        EXPECT_EQ(viewBuffer->line[240][tx], 20) << "per row " << perRow;
    }
}

TEST_F(ReliefTest, AnglesAndDepthAdvanceEveryFrame)
{
    reliefSpinX = 0.5f;
    reliefSpinY = -0.25f;
    reliefSpinZ = 0.125f;
    reliefDepthSpeed = -2.0f;
    renderView();
    renderView();
    EXPECT_EQ(reliefAngleX, 1.0f);
    EXPECT_EQ(reliefAngleY, -0.5f);
    EXPECT_EQ(reliefAngleZ, 0.25f);
    EXPECT_EQ(reliefDepth, -4.0f);
}

TEST_F(ReliefTest, RotatePointTurnsInTwoHundredFiftySixthsOfATurn)
{
    rotatePoint256(100.0f, 0.0f, 0.0f);
    EXPECT_EQ(rotatedX, 100.0f);
    EXPECT_EQ(rotatedY, 0.0f);
    rotatePoint256(100.0f, 50.0f, 64.0f);  // a hair short of a quarter turn
    EXPECT_NEAR(rotatedX, -50.0f, 1e-4);
    EXPECT_NEAR(rotatedY, 100.0f, 1e-4);
    EXPECT_GT(rotatedY, 50.0f);
}

}  // namespace
