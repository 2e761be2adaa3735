#include "effects/effects.h"
#include "effects/rotation.h"
#include "effects/scatter.h"
#include "engine/engine.h"
#include "state/random.h"
#include "tests/support/engine_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <vector>

namespace {

using Picture = std::vector<uint8_t>;

class EffectTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        frameCount = 1;  // not a drift re-draw frame
    }
    void TearDown() override
    {
        effectNumber = 0;
        frameCount = 0;
        EngineTest::TearDown();
    }

    // Every pixel, borders included: 0 with the given share, else one of `values`.
    void fillNoise(const std::vector<uint8_t>& values, double emptyShare = 0.3)
    {
        std::mt19937 gen(12345);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<size_t> pick(0, values.size() - 1);
        for (int y = 0; y < canvasHeight; y++)
            for (int x = 0; x < canvasWidth; x++)
                canvas->line[y][x] = unit(gen) < emptyShare ? 0 : values[pick(gen)];
    }
    // clear_bitmap stops at the clip rectangle; this clears every pixel.
    static void clearCanvas()
    {
        for (int y = 0; y < canvasHeight; y++)
            std::fill(canvas->line[y], canvas->line[y] + canvasWidth, 0);
    }
    static Picture picture()
    {
        Picture p;
        for (int y = 0; y < canvasHeight; y++)
            p.insert(p.end(), canvas->line[y], canvas->line[y] + canvasWidth);
        return p;
    }
    static uint8_t at(const Picture& p, int x, int y) { return p[y * canvasWidth + x]; }
    void run(int effect, int calls = 1)
    {
        effectNumber = effect;
        for (int i = 0; i < calls; i++)
            applyCanvasEffect();
    }
    // The drift shift of the next call is (trunc(stepX), trunc(stepY)), held there.
    static void holdDrift(float stepX, float stepY)
    {
        driftAccelX = driftAccelY = 0.0f;
        driftLimitX = driftLimitY = 6.0f;
        driftStepX = stepX;
        driftStepY = stepY;
    }
};

const std::vector<uint8_t> someIndices = {3, 17, 40, 41, 99, 128, 200};

TEST_F(EffectTest, NumbersOutsideOneToEightChangeNothingAndDrawNothing)
{
    fillNoise(someIndices);
    const Picture before = picture();
    for (int number : {0, -1, 9, 1000}) {
        seedRandom(77);
        run(number);
        const int next = nextRandom();
        seedRandom(77);
        EXPECT_EQ(next, nextRandom()) << number;
        EXPECT_EQ(picture(), before) << number;
    }
}

// Which values each effect may leave on a canvas of someIndices and 0.
TEST_F(EffectTest, EffectsCreateOnlyTheValuesTheyMay)
{
    struct Case {
        int effect;
        bool mayClear;    // may turn a painted pixel into 0
        bool mayPaintEmpty;  // may turn an empty pixel into paint
    };
    const Case cases[] = {{1, true, true}, {2, true, true}, {3, true, true}, {4, true, true},
                          {6, false, false}, {7, false, true}, {8, false, true}};
    const std::set<int> allowed(someIndices.begin(), someIndices.end());
    for (const Case& c : cases) {
        fillNoise(someIndices);
        holdDrift(2.5f, -1.5f);
        const Picture before = picture();
        run(c.effect, 5);
        const Picture after = picture();
        int cleared = 0, painted = 0;
        for (size_t i = 0; i < after.size(); i++) {
            cleared += before[i] != 0 && after[i] == 0;
            painted += before[i] == 0 && after[i] != 0;
            if (c.effect != 6 && after[i] != 0) {
                ASSERT_TRUE(allowed.count(after[i])) << "effect " << c.effect << " wrote " << int(after[i]);
            }
        }
        EXPECT_NE(after, before) << c.effect;
        if (!c.mayClear) {
            EXPECT_EQ(cleared, 0) << c.effect;
        }
        if (!c.mayPaintEmpty) {
            EXPECT_EQ(painted, 0) << c.effect;
        }
    }
}

TEST_F(EffectTest, EachEffectLeavesItsBordersAlone)
{
    struct Case {
        int effect;
        int left, top, right, bottom;  // the only columns and rows it may change
    };
    const Case cases[] = {
        {1, 2, 2, 638, 478},    // the canvas's clip rectangle
        {2, 3, 3, 636, 476},    // strict float tests against 3 and size - 3
        {5, 4, 4, 635, 475},
        {6, 2, 2, 637, 477},
        {7, 0, 0, 638, 478},    // never the last column or row
    };
    for (const Case& c : cases) {
        fillNoise(someIndices);
        const Picture before = picture();
        run(c.effect, 20);
        const Picture after = picture();
        int changedInside = 0;
        for (int y = 0; y < canvasHeight; y++)
            for (int x = 0; x < canvasWidth; x++) {
                const bool inside = x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
                if (inside)
                    changedInside += at(after, x, y) != at(before, x, y);
                else
                    ASSERT_EQ(at(after, x, y), at(before, x, y))
                        << "effect " << c.effect << " changed (" << x << ", " << y << ")";
            }
        EXPECT_GT(changedInside, 0) << c.effect;
    }
}

TEST_F(EffectTest, DripWithNoClipWritesEveryRowBelowFour)
{
    // A canvas with the whole-bitmap clip, as after loading an image: the drip
    // then reaches the last row and column too, but never rows 0 to 3.
    set_clip_rect(canvas, 0, 0, canvasWidth - 1, canvasHeight - 1);
    fillNoise(someIndices);
    const Picture before = picture();
    run(1, 200);
    const Picture after = picture();
    bool lastRowChanged = false;
    for (int x = 0; x < canvasWidth; x++) {
        for (int y = 0; y < 4; y++)
            ASSERT_EQ(at(after, x, y), at(before, x, y));
        lastRowChanged |= at(after, x, canvasHeight - 1) != at(before, x, canvasHeight - 1);
    }
    EXPECT_TRUE(lastRowChanged);
}

// Effects 1 to 6 draw the same numbers whatever the canvas holds.
TEST_F(EffectTest, DrawsDoNotDependOnThePicture)
{
    for (int effect = 1; effect <= 6; effect++) {
        clearCanvas();
        seedRandom(5);
        run(effect);
        const int afterEmpty = nextRandom();
        fillNoise(someIndices);
        seedRandom(5);
        run(effect);
        EXPECT_EQ(nextRandom(), afterEmpty) << effect;
    }
}

TEST_F(EffectTest, AnEmptyCanvasStaysEmpty)
{
    for (int effect : {2, 3, 5, 6, 7, 8}) {
        clearCanvas();
        holdDrift(3.0f, 3.0f);
        run(effect, 3);
        const Picture after = picture();
        EXPECT_EQ(std::count(after.begin(), after.end(), 0), canvasWidth * canvasHeight) << effect;
    }
}

// Lays a test pattern at many places far enough apart not to meet; returns the places.
std::vector<std::pair<int, int>> patternPlaces()
{
    std::vector<std::pair<int, int>> places;
    for (int y = 8; y < canvasHeight - 8; y += 8)
        for (int x = 8; x < canvasWidth - 8; x += 8)
            places.emplace_back(x, y);
    return places;
}

TEST_F(EffectTest, LifeNewbornTakesTheMeanOfItsParentsInPlace)
{
    struct Case {
        uint8_t parents[3];  // below the newborn, at x - 1, x, x + 1
        uint8_t newborn;
        uint8_t rightNeighbour;  // born after it, from it and the two parents to its lower right
    };
    const Case cases[] = {{{10, 20, 31}, 20, (20 + 20 + 31) / 3}, {{1, 1, 2}, 1, (1 + 1 + 2) / 3}};
    for (const Case& c : cases) {
        clearCanvas();
        const auto places = patternPlaces();
        for (auto [x, y] : places)
            for (int i = 0; i < 3; i++)
                canvas->line[y + 1][x - 1 + i] = c.parents[i];
        run(5);
        int born = 0, bornAfter = 0;
        for (auto [x, y] : places) {
            const uint8_t v = canvas->line[y][x];
            const uint8_t right = canvas->line[y][x + 1];
            ASSERT_TRUE(v == 0 || v == c.newborn) << int(v);
            // The right neighbour has only two parents unless the newborn counts already.
            ASSERT_TRUE(right == 0 || (v != 0 && right == c.rightNeighbour)) << int(right);
            born += v != 0;
            bornAfter += right != 0;
        }
        EXPECT_GT(born, 0);
        EXPECT_GT(bornAfter, 0);
    }
}

TEST_F(EffectTest, LifeKillsAnIsolatedPixel)
{
    clearCanvas();
    const auto places = patternPlaces();
    for (auto [x, y] : places)
        canvas->line[y][x] = 50;
    run(5);
    int alive = 0;
    for (auto [x, y] : places)
        alive += canvas->line[y][x] != 0;
    EXPECT_GT(alive, 0);  // some were not visited
    EXPECT_LT(alive, static_cast<int>(places.size()));
}

TEST_F(EffectTest, SoftenRoundsDownAndNeverWritesZero)
{
    clearCanvas();
    const auto places = patternPlaces();
    for (auto [x, y] : places) {
        canvas->line[y][x] = 7;
        canvas->line[y][x + 1] = 8;
        canvas->line[y + 3][x] = 1;  // alone: keeps its index
    }
    run(6, 10);
    int eightsSoftened = 0;
    for (auto [x, y] : places) {
        ASSERT_EQ(canvas->line[y][x], 7);
        ASSERT_TRUE(canvas->line[y][x + 1] == 7 || canvas->line[y][x + 1] == 8);
        ASSERT_EQ(canvas->line[y + 3][x], 1);
        eightsSoftened += canvas->line[y][x + 1] == 7;
    }
    EXPECT_GT(eightsSoftened, 0);
}

// Life and soften as plainly written: each visit adds its eight neighbours
// from the canvas as it stands, drawing in the same order as the effects.
void plainNeighbourhoodEffect(int effect)
{
    const bool life = effect == 5;
    const int border = life ? 4 : 2, visitStep = life ? 2 : 4;
    for (int y = border; y < canvasHeight - border;) {
        uint8_t* row = canvas->line[y];
        for (int x = border; x < canvasWidth - border;) {
            int count = 0, sum = 0;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++)
                    if (dx != 0 || dy != 0) {
                        const uint8_t v = canvas->line[y + dy][x + dx];
                        count += v != 0;
                        sum += v;
                    }
            const int v = row[x];
            if (life && v == 0 && count == 3)
                row[x] = static_cast<uint8_t>(sum / 3);
            else if (life && v != 0 && count != 2 && count != 3)
                row[x] = 0;
            else if (!life && v != 0)
                row[x] = static_cast<uint8_t>((v + sum) / (1 + count));
            x += nextRandom() % visitStep + 1;
        }
        y += nextRandom() % visitStep + 1;
    }
}

// The effects keep running totals of the columns instead of adding eight
// pixels at each visit, and soften divides by a multiply; on every kind of
// canvas they must give what the plain form gives, pass after pass.
TEST_F(EffectTest, LifeAndSoftenEqualThePlainEightNeighbourForm)
{
    const std::vector<uint8_t> all = [] {
        std::vector<uint8_t> v;
        for (int i = 1; i < 256; i++)
            v.push_back(static_cast<uint8_t>(i));
        return v;
    }();
    struct Case {
        int effect;
        std::vector<uint8_t> values;
        double emptyShare;
    };
    const Case cases[] = {{5, all, 0.3}, {5, all, 0.7}, {5, {255, 1}, 0.5}, {6, all, 0.3},
                          {6, all, 0.0}, {6, {255, 254}, 0.1}, {6, {1, 2}, 0.6}};
    for (const Case& c : cases) {
        fillNoise(c.values, c.emptyShare);
        const Picture start = picture();
        seedRandom(7);
        run(c.effect, 5);
        const Picture fast = picture();

        for (int y = 0; y < canvasHeight; y++)
            std::copy_n(start.begin() + y * canvasWidth, canvasWidth, canvas->line[y]);
        seedRandom(7);
        for (int i = 0; i < 5; i++)
            plainNeighbourhoodEffect(c.effect);
        EXPECT_EQ(fast, picture()) << "effect " << c.effect << ", empty share " << c.emptyShare;
        EXPECT_NE(fast, start);
    }
}

TEST_F(EffectTest, DriftWrapsOverSixHundredThirtyNineColumnsAndFourHundredSeventyNineRows)
{
    struct Case {
        float stepX, stepY;
        bool column;     // paint a source column (else a source row)
        int source, target, neverReached;
    };
    const Case cases[] = {
        {1.5f, 0.0f, true, 639, 1, 0},
        {-1.5f, 0.0f, true, 0, 638, 639},
        {0.0f, 1.5f, false, 479, 1, 0},
        {0.0f, -1.5f, false, 0, 478, 479},
    };
    for (const Case& c : cases) {
        clearCanvas();
        const int length = c.column ? canvasHeight : canvasWidth;
        for (int i = 0; i < length; i++)
            (c.column ? canvas->line[i][c.source] : canvas->line[c.source][i]) = 90;
        auto lineHolds = [&](int line) {
            int painted = 0;
            for (int i = 0; i < length; i++)
                painted += (c.column ? canvas->line[i][line] : canvas->line[line][i]) != 0;
            return painted;
        };
        holdDrift(c.stepX, c.stepY);
        for (int call = 0; call < 20 && lineHolds(c.target) == 0; call++) {
            run(8);
            ASSERT_EQ(lineHolds(c.neverReached), 0) << c.stepX << " " << c.stepY;
        }
        EXPECT_GT(lineHolds(c.target), 0) << c.stepX << " " << c.stepY;
    }
}

TEST_F(EffectTest, DriftBelowOnePixelMovesTheStepsOnly)
{
    fillNoise(someIndices);
    const Picture before = picture();
    driftLimitX = driftLimitY = 6.0f;
    driftAccelX = 0.25f;
    driftAccelY = -0.25f;
    driftStepX = 0.5f;
    driftStepY = -0.5f;
    run(8);
    EXPECT_EQ(driftStepX, 0.75f);
    EXPECT_EQ(driftStepY, -0.75f);
    EXPECT_EQ(picture(), before);
}

TEST_F(EffectTest, DriftStepIsHeldWithinItsLimit)
{
    clearCanvas();
    driftAccelX = 1.0f;
    driftAccelY = -1.0f;
    driftLimitX = driftLimitY = 2.0f;
    driftStepX = driftStepY = 0.0f;
    run(8, 4);
    EXPECT_EQ(driftStepX, 2.0f);
    EXPECT_EQ(driftStepY, -2.0f);
}

TEST_F(EffectTest, ScatterSourceIndexRoundsToFloatThenTruncates)
{
    struct Case {
        double position;
        bool inside;
        int32_t index;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.999, false, 0},        // truncates to 0, which is outside
        {1.0, true, 1},
        {639.9, true, 639},
        {639.99999999, false, 0}, // rounds to the float 640
        {640.0, false, 0},
        {-0.5, false, 0},
        {2147483647.5, false, 0}, // rounds up to 2^31, which no 32-bit integer holds
        {1e10, false, 0},         // a huge tangent
        {-1e10, false, 0},
        {inf, false, 0},
        {-inf, false, 0},
        {std::nan(""), false, 0},
    };
    for (const Case& c : cases) {
        int32_t index = -7;
        EXPECT_EQ(scatterSourceIndex(c.position, canvasWidth, index), c.inside) << c.position;
        EXPECT_EQ(index, c.inside ? c.index : -7) << c.position;
    }
}

TEST(RotatePoint, TurnsFromXTowardY)
{
    const RotatedPoint quarter = rotatePoint(10.0f, 0.0f, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(quarter.x, 0.0f, 1e-5);
    EXPECT_EQ(quarter.y, 10.0f);
    const RotatedPoint back = rotatePoint(0.0f, 10.0f, static_cast<float>(M_PI / 2));
    EXPECT_EQ(back.x, -10.0f);
    EXPECT_NEAR(back.y, 0.0f, 1e-5);
}

}  // namespace
