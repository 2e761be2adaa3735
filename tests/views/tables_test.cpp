/*
 * Checks the two fixed tables and the random start state that buildViewTables sets up. The
 * ordering test replays the generator by reseeding it with seedRandom and reading nextRandom
 * before the build. So any change in the order of the draws, or in how many are taken, breaks it.
 * The other tests call buildViewTables many times without a seed, so that each random choice shows
 * both of its outcomes. They also check when reliefScale may change.
 */
#include "looks/presets.h"
#include "state/random.h"
#include "tests/views/view_fixture.h"
#include "views/tables.h"

#include <cstdlib>
#include <vector>

namespace {

using TablesTest = ViewTest;

// The slices show entries climbing by one every two steps to 33 at 64 and 65, falling back to 1 at
// 128 and 129, and being 1 again at 384; every entry from 385 to 399 is 2.
TEST_F(TablesTest, StreakTableIsATriangleWaveWithATailOfTwos)
{
    struct Case {
        int first;
        std::vector<int> values;
    };
    const Case cases[] = {
        {0, {1, 1, 2, 2, 3, 3, 4, 4, 5, 5}},
        {62, {32, 32, 33, 33, 32, 32}},
        {126, {2, 2, 1, 1, 2, 2}},
        {382, {2, 2, 1}},
        {385, std::vector<int>(15, 2)},
    };
    for (const Case& c : cases)
        for (size_t i = 0; i < c.values.size(); i++)
            EXPECT_EQ(streakTable[c.first + i], c.values[i]) << "entry " << c.first + i;
}

TEST_F(TablesTest, DepthTableStepsFourPerColourFromZeroAtSixtyFour)
{
    // The cases fit 4 * (index - 64): index 1 gives -252 and index 255 gives 764. Index 0 is 0,
    // not -256.
    const std::pair<int, int> cases[] = {{0, 0}, {1, -252}, {64, 0}, {128, 256}, {255, 764}};
    for (auto [index, value] : cases)
        EXPECT_EQ(depthTable[index], value) << "entry " << index;
}

// The draws come in a fixed order: projection, 64 blob positions (x then y),
// then each wobble offset's magnitude and sign.
TEST_F(TablesTest, DrawsProjectionBlobsAndWobbleInOrder)
{
    // The first pass reads the whole expected sequence from seed 99. It holds one projection draw,
    // an x and a y per blob, and a magnitude and a sign for each wobble axis.
    seedRandom(99);
    std::vector<int> r(1 + 2 * blobCount + 4);
    for (int& v : r)
        v = nextRandom();
    // These velocities and wobbleVX are set beforehand so the checks below show that
    // buildViewTables leaves them untouched.
    for (ViewBlob& blob : blobs)
        blob.vx = blob.vy = 77;
    wobbleVX = 0.25f;

    seedRandom(99);
    buildViewTables(false);
    EXPECT_EQ(reliefProjection, r[0] % 2);
    for (int i = 0; i < blobCount; i++) {
        // Positions are in fixed point with 8 fraction bits. A draw of 700 gives 700 % 640 + 56 =
        // 116, stored as 29696.
        EXPECT_EQ(blobs[i].x, (r[1 + 2 * i] % 640 + 56) * 256) << "blob " << i;
        EXPECT_EQ(blobs[i].y, (r[2 + 2 * i] % 480 + 56) * 256) << "blob " << i;
        EXPECT_EQ(blobs[i].vx, 77);
        EXPECT_EQ(blobs[i].vy, 77);
    }
    const int w = 1 + 2 * blobCount;
    // The magnitude runs from 4 to 15, and an even sign draw makes the wobble negative.
    EXPECT_EQ(wobbleX, (r[w] % 12 + 4) * (r[w + 1] % 2 == 0 ? -1 : 1));
    EXPECT_EQ(wobbleY, (r[w + 2] % 12 + 4) * (r[w + 3] % 2 == 0 ? -1 : 1));
    EXPECT_EQ(wobbleVX, 0.25f);
}

// The upper bounds are 639 + 56 and 479 + 56. After 200 rebuilds, the flags must show that starts
// past the picture edge and both wobble signs really occur.
TEST_F(TablesTest, BlobsStartInsideTheReachAndWobbleIsNeverZero)
{
    bool negative = false, positive = false, beyondEdge = false;
    for (int call = 0; call < 200; call++) {
        buildViewTables(false);
        for (const ViewBlob& blob : blobs) {
            ASSERT_EQ(blob.x % 256, 0);
            ASSERT_GE(blob.x / 256, 56);
            ASSERT_LE(blob.x / 256, 695);
            ASSERT_GE(blob.y / 256, 56);
            ASSERT_LE(blob.y / 256, 535);
            beyondEdge |= blob.x / 256 >= 640 || blob.y / 256 >= 480;
        }
        for (float w : {wobbleX, wobbleY}) {
            ASSERT_GE(std::abs(w), 4.0f);
            ASSERT_LE(std::abs(w), 15.0f);
            negative |= w < 0;
            positive |= w > 0;
        }
    }
    EXPECT_TRUE(beyondEdge);
    EXPECT_TRUE(negative && positive);
}

TEST_F(TablesTest, ProjectionOneDoublesTheScaleOnlyWithoutAPreset)
{
    struct Case {
        bool presetRunning;
        float scaleBefore;
        float scaleAfterProjectionOne;
    };
    const Case cases[] = {
        {false, reliefScaleStart, reliefScaleDouble},
        {false, 122.23101f, reliefScaleDouble},
        {true, 122.23101f, 122.23101f},
        {true, reliefScaleStart, reliefScaleStart},
    };
    // Forty calls per case must draw both projections. Without a preset, projection 1 sets
    // reliefScale to the double value whatever it held before; with a preset, reliefScale never
    // moves. Every build resets reliefCylinder to 0.
    for (const Case& c : cases) {
        bool sawOne = false, sawZero = false;
        for (int call = 0; call < 40; call++) {
            reliefScale = c.scaleBefore;
            reliefCylinder = 1;
            buildViewTables(c.presetRunning);
            EXPECT_EQ(reliefCylinder, 0);
            if (reliefProjection == 1) {
                sawOne = true;
                EXPECT_EQ(reliefScale, c.scaleAfterProjectionOne) << "preset running " << c.presetRunning;
            } else {
                sawZero = true;
                EXPECT_EQ(reliefProjection, 0);
                EXPECT_EQ(reliefScale, c.scaleBefore) << "preset running " << c.presetRunning;
            }
        }
        EXPECT_TRUE(sawOne && sawZero);
    }
    EXPECT_EQ(reliefScaleDouble, 2 * reliefScaleStart);
}

TEST_F(TablesTest, AViewChangeKeepsTheScaleOfTheAppliedPreset)
{
    for (int preset : {0, 4, 9}) {
        // After applyPreset, every rebuild with a preset running keeps that preset's scale,
        // including the ones that draw projection 1.
        applyPreset(preset);
        const float scale = presetTable[preset].reliefScale;
        int projectionOne = 0;
        for (int call = 0; call < 40; call++) {
            buildViewTables(true);
            projectionOne += reliefProjection == 1;
            EXPECT_EQ(reliefScale, scale) << "preset " << preset;
        }
        EXPECT_GT(projectionOne, 0);
    }
}

}  // namespace
