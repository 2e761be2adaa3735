/*
 * Checks animatePalette and rebuildPalette against the palette globals. paintPalette holds the
 * shown colours, pixelTable holds the screen words made from them, and cyclePos and cyclePrevPos
 * track the rotating cycle in entries 1 to 128. A frame either rotates the cycle one place when
 * the whole part of cyclePos changes, or rebuilds it from the source cycle after a setting changes
 * or while hue drifts. Entries 240 to 243 pulse every frame. The helpers compare a cycle with a
 * one-place rotation, with the pixel table and with its source entries.
 */
#include "engine/present.h"
#include "palettes/pixel_table.h"
#include "tests/palettes/palette_fixture.h"

#include <cstring>

namespace {

using AnimationTest = PaletteTest;

// The smallest p for which the sequence repeats after p steps throughout.
int periodOf(const std::vector<int>& values)
{
    // Periods stop below half the length, so each candidate is seen at least twice; 0 means no
    // period was found.
    for (size_t p = 1; p < values.size() / 2; p++) {
        bool repeats = true;
        for (size_t t = 0; t + p < values.size() && repeats; t++)
            repeats = values[t] == values[t + p];
        if (repeats)
            return int(p);
    }
    return 0;
}

bool pixelTableShowsThePalette()
{
    for (int i = 0; i < 256; i++) {
        const RGB& c = paintPalette[i];
        // Palette components run 0 to 63, so multiplying by 4 gives the 0 to 252 range passed to
        // makecol32.
        if (pixelTable[i] != uint32_t(makecol32(c.r * 4, c.g * 4, c.b * 4)))
            return false;
    }
    return true;
}

// The cycle moved by one place: up (entry k shows the old k-1) or down.
std::vector<RGB> rotated(const std::vector<RGB>& before, bool up)
{
    std::vector<RGB> after = before;
    if (up)
        std::rotate(after.begin(), after.end() - 1, after.end());
    else
        std::rotate(after.begin(), after.begin() + 1, after.end());
    return after;
}

TEST_F(AnimationTest, PulsesRunFiftyAndOneHundredSixteenFrames)
{
    paletteNumber = 1;
    buildPalette();
    std::vector<int> grey, red;
    // 400 frames hold more than two of the longer 116-frame period, which periodOf needs.
    for (int frame = 0; frame < 400; frame++) {
        animatePalette();
        const RGB& g = paintPalette[240];
        ASSERT_TRUE(g.r == g.g && g.g == g.b) << "frame " << frame;
        // One pulse value goes into 241's red, 242's green and 243's blue, so the three must match
        // on every frame.
        ASSERT_TRUE(paintPalette[241].r == paintPalette[242].g && paintPalette[242].g == paintPalette[243].b)
            << "frame " << frame;
        grey.push_back(g.r);
        red.push_back(paintPalette[241].r);
    }
    EXPECT_EQ(periodOf(grey), 50);
    EXPECT_EQ(periodOf(red), 116);
    EXPECT_EQ(*std::min_element(grey.begin(), grey.end()), 20);
    EXPECT_EQ(*std::max_element(grey.begin(), grey.end()), 45);
    EXPECT_EQ(*std::min_element(red.begin(), red.end()), 4);
    EXPECT_EQ(*std::max_element(red.begin(), red.end()), 62);
    EXPECT_EQ(grey[0], 22);
    EXPECT_EQ(red[0], 22);
}

// A pulse over an image's own entries can leave 0..63; the screen shows such a
// component at the nearer end of the range and never in a neighbouring channel.
TEST_F(AnimationTest, OutOfRangePulseComponentsShowClamped)
{
    paintPalette[240] = RGB{10, 60, 10, 0};  // the grey's green climbs to 95
    paintPalette[241] = RGB{63, 0, 0, 0};    // the red passes 62 by one
    paintPalette[242] = RGB{0, 0, 0, 0};
    paintPalette[243] = RGB{0, 0, 0, 0};
    // After settling, entry 241's red is 64, one past 63, yet the screen shows 252, the top of the
    // range.
    buildAndSettle(0);

    EXPECT_EQ(paintPalette[241].r, 64);
    EXPECT_EQ(pixelTable[241], uint32_t(makecol32(252, 0, 0)));
    for (int frame = 0; frame < 34; frame++)
        animatePalette();
    // The grey keeps its green 50 above its red: a red of 45 gives a green of 95, shown as 180 and
    // the clamped 252.
    ASSERT_EQ(paintPalette[240].r, 45);
    ASSERT_EQ(paintPalette[240].g, 95);
    EXPECT_EQ(pixelTable[240], uint32_t(makecol32(180, 252, 180)));

    // A grey whose red starts high drags its green below zero, where the byte wraps.
    paintPalette[240] = RGB{60, 30, 30, 0};
    pulseDirection[0] = 0;
    for (int frame = 0; frame < 42; frame++)
        animatePalette();
    // A red of 20 with green 30 below it gives -10, stored as 246; the screen shows 0, not a
    // bright green.
    ASSERT_EQ(paintPalette[240].r, 20);
    ASSERT_EQ(paintPalette[240].g, 246);
    EXPECT_EQ(pixelTable[240], uint32_t(makecol32(80, 0, 0)));
}

TEST_F(AnimationTest, RotationMovesOnePlaceHoweverFarThePositionMoved)
{
    struct Case {
        float speed;
        int direction;
    };
    // Direction 0 rotates up and every other value, 9 included, rotates down; speeds from 1 to 100
    // must all move exactly one place per frame.
    const Case cases[] = {{1.0f, 0}, {2.5f, 0}, {40.0f, 0}, {1.0f, 1}, {7.5f, 1}, {100.0f, 1}, {3.0f, 9}};
    for (const Case& c : cases) {
        cycleSpeed = c.speed;
        cycleDirection = c.direction;
        buildAndSettle(9);
        cyclePrevPos = cyclePos;
        for (int frame = 0; frame < 20; frame++) {
            const std::vector<RGB> before = cycle();
            animatePalette();
            ASSERT_EQ(cycle(), rotated(before, c.direction == 0)) << c.speed << " " << c.direction << " " << frame;
            ASSERT_TRUE(pixelTableShowsThePalette());
            // A rotation frame sets cyclePrevPos to cyclePos and keeps the position within 1 to
            // 128.
            ASSERT_EQ(cyclePrevPos, cyclePos);
            ASSERT_GE(cyclePos, 1.0f);
            ASSERT_LE(cyclePos, 128.0f);
        }
    }
}

TEST_F(AnimationTest, ScreenFollowsOnlyWhenTheCycleTurns)
{
    cycleSpeed = 0.25f;
    buildAndSettle(1);
    cyclePos = 50.0f;
    cyclePrevPos = 50.0f;
    for (int frame = 1; frame <= 12; frame++) {
        uint32_t before[256];
        std::memcpy(before, pixelTable, sizeof before);
        const std::vector<RGB> cycleBefore = cycle();
        animatePalette();
        // With speed 0.25 from 50, the whole part changes only on frames 1, 5 and 9, so only those
        // frames rotate the cycle and refresh the pixel table.
        const bool turned = frame % 4 == 1;  // 49.75, 49.5, 49.25, 49.0, 48.75, ...
        EXPECT_EQ(cycle() != cycleBefore, turned) << frame;
        if (turned)
            EXPECT_TRUE(pixelTableShowsThePalette()) << frame;
        else  // the pulse entries moved, but the screen waits for the next turn
            EXPECT_EQ(std::memcmp(before, pixelTable, sizeof before), 0) << frame;
    }
}

TEST_F(AnimationTest, RotationAgreesWithARebuildAtTheNewPosition)
{
    struct Case {
        int number;
        float startPos;
        int direction;
        float hue, saturation;
        int contrast, stripes;
    };
    const Case cases[] = {
        {1, 60.0f, 0, 0, 0, 0, 0},   {20, 2.0f, 0, 0, 0, 0, 0},     {16, 127.0f, 1, 0, 0, 0, 0},
        {9, 128.0f, 1, 0, 0, 0, 0},  {5, 33.5f, 0, 250, -0.3f, 7, 1}, {3, 90.0f, 1, 45, 0.4f, -5, 2},
    };
    for (const Case& c : cases) {
        cycleDirection = c.direction;
        hueAngle = c.hue;
        saturationShift = c.saturation;
        paletteContrast = c.contrast;
        stripeMode = c.stripes;
        buildAndSettle(c.number);
        cyclePos = c.startPos;
        rebuildPalette();  // shows startPos, then moves one step
        cyclePrevPos = cyclePos;
        animatePalette();  // the rotation step
        const std::vector<RGB> turned = cycle();

        // Direction 0 lowers the position by one and direction 1 raises it, wrapping 0 to 128 and
        // 129 to 1; a fresh rebuild there must equal the rotated cycle, e.g. start 128 with
        // direction 1 rebuilds at 1.
        cyclePos = c.startPos + (c.direction == 0 ? -1.0f : 1.0f);
        if (cyclePos < 1.0f)
            cyclePos = 128.0f;
        if (cyclePos > 128.0f)
            cyclePos = 1.0f;
        rebuildPalette();
        EXPECT_EQ(cycle(), turned) << "palette " << c.number << " from " << c.startPos;
    }
}

TEST_F(AnimationTest, RebuildShowsTheSourceEntryAtTheCyclePosition)
{
    buildAndSettle(1);
    for (float pos : {1.0f, 1.9f, 64.0f, 127.5f, 128.0f}) {
        cyclePos = pos;
        rebuildPalette();
        for (int v = 1; v <= 128; v++) {
            // Entry v shows source entry v plus the whole part of pos, wrapped past 128; at 127.5,
            // entry 2 shows source 1. Components may be off by one, but the largest must match
            // exactly.
            int n = v + int(pos);
            if (n > 128)
                n -= 128;
            const RGB& shown = paintPalette[v];
            const RGB& source = sourceCycle1[n];
            ASSERT_LE(std::abs(shown.r - source.r), 1) << pos << " " << v;
            ASSERT_LE(std::abs(shown.g - source.g), 1) << pos << " " << v;
            ASSERT_LE(std::abs(shown.b - source.b), 1) << pos << " " << v;
            ASSERT_EQ(std::max({shown.r, shown.g, shown.b}), std::max({source.r, source.g, source.b}));
        }
    }
}

TEST_F(AnimationTest, DirectionsAboveOneRiseInTheRotationAndStayInTheRebuild)
{
    for (int direction : {2, 3, 17, 63}) {
        cycleDirection = direction;
        buildAndSettle(4);
        cyclePos = 10.0f;
        // For these directions a rebuild leaves cyclePos where it was, while a rotation frame
        // raises it: 127.5 becomes 128.5, which wraps to 1, and the colours move down.
        rebuildPalette();
        EXPECT_EQ(cyclePos, 10.0f) << direction;

        cyclePrevPos = cyclePos = 127.5f;
        const std::vector<RGB> before = cycle();
        animatePalette();
        EXPECT_EQ(cyclePos, 1.0f) << direction;  // 128.5 wraps to 1
        EXPECT_EQ(cycle(), rotated(before, false)) << direction;
    }
}

TEST_F(AnimationTest, HueAngleWrapsOnlyPastTheEnds)
{
    struct Case {
        float angle, speed, expected;
    };
    // The angle jumps to the other end only when it leaves 0 to 360, with no modulo: 378 becomes 0
    // rather than 18, -0.5 becomes 360, and 359 plus 1 stays at 360.
    const Case cases[] = {
        {360.0f, 0.0f, 360.0f}, {359.0f, 1.0f, 360.0f}, {360.5f, 0.0f, 0.0f}, {378.0f, 0.0f, 0.0f},
        {-0.5f, 0.0f, 360.0f},  {10.0f, -10.5f, 360.0f}, {0.0f, 0.0f, 0.0f},   {100.0f, 2.5f, 102.5f},
    };
    for (const Case& c : cases) {
        hueAngle = c.angle;
        hueSpeed = c.speed;
        rebuildPalette();
        EXPECT_EQ(hueAngle, c.expected) << c.angle << " + " << c.speed;
    }
}

TEST_F(AnimationTest, HueDriftRebuildsEveryFrame)
{
    buildAndSettle(1);
    hueSpeed = 3.0f;
    // Each frame's rebuild adds hueSpeed to the angle and lowers cyclePos by one, but leaves
    // cyclePrevPos at its settled value.
    const float prev = cyclePrevPos;
    for (int frame = 1; frame <= 5; frame++) {
        const float pos = cyclePos;
        animatePalette();
        EXPECT_EQ(hueAngle, 3.0f * frame);
        EXPECT_EQ(cyclePos, pos - 1.0f);
        EXPECT_EQ(cyclePrevPos, prev);
        EXPECT_TRUE(pixelTableShowsThePalette());
    }
}

TEST_F(AnimationTest, ChangingASettingRebuildsOnce)
{
    struct Case {
        const char* name;
        void (*change)();
    };
    const Case cases[] = {
        {"hueAngle", [] { hueAngle = 30.0f; }},
        {"saturationShift", [] { saturationShift = -0.5f; }},
        {"brightnessShift", [] { brightnessShift = 0.125f; }},
        {"paletteContrast", [] { paletteContrast = 4; }},
        {"cycleRepeat", [] { cycleRepeat = 3; }},
        {"paletteNumber", [] { paletteNumber = 6; }},
        {"stripeMode", [] { stripeMode = 1; }},
        {"invertPalette", [] { invertPalette = 1; }},
    };
    for (const Case& c : cases) {
        buildAndSettle(2);
        c.change();
        const float prev = cyclePrevPos;
        // The first frame after the change rebuilds without updating cyclePrevPos; the second
        // finds nothing changed and rotates, setting cyclePrevPos to cyclePos.
        animatePalette();
        EXPECT_EQ(cyclePrevPos, prev) << c.name << ": the rebuild leaves cyclePrevPos";
        animatePalette();
        EXPECT_EQ(cyclePrevPos, cyclePos) << c.name << ": the next frame rotates again";
    }
}

TEST_F(AnimationTest, SaturationEndingAtZeroGivesGreyOfTheShiftedValue)
{
    struct Case {
        float saturation, brightness, hue;
    };
    const Case cases[] = {{-1.0f, 0.0f, 0.0f}, {-1.0f, 0.25f, 90.0f}, {-1.5f, -0.25f, 359.0f}, {-1.0f, 1.5f, 200.0f}};
    for (const Case& c : cases) {
        paletteNumber = 10;
        buildPalette();
        saturationShift = c.saturation;
        brightnessShift = c.brightness;
        hueAngle = c.hue;
        cyclePos = 1.0f;
        rebuildPalette();
        for (int v = 1; v <= 128; v++) {
            // At cyclePos 1, entry v shows source v + 1, with 128 wrapping to 1. The grey is the
            // source's largest component plus brightness × 64, clamped to 0..63: a brightness of
            // 0.25 adds 16, and 1.5 adds 96, which clamps to 63.
            const RGB& source = sourceCycle1[v == 128 ? 1 : v + 1];
            const int value = std::clamp(int(std::max({source.r, source.g, source.b}) + c.brightness * 64), 0, 63);
            ASSERT_EQ(paintPalette[v], (RGB{uint8_t(value), uint8_t(value), uint8_t(value), 0}))
                << c.saturation << " " << c.brightness << " entry " << v;
        }
    }
}

// Greys pass the colour conversion unchanged, so they show the contrast step itself.
TEST_F(AnimationTest, ContrastKeepsComponentsWithinOneToSixtyTwo)
{
    struct Case {
        int contrast, grey, expected;
    };
    // Positive contrast moves a grey away from the 31/32 middle by its amount and negative
    // contrast moves it toward the middle, then the result is held within 1 to 62: 5 on 40 gives
    // 45, -20 on 10 or on 50 gives 30, and -63 on 0 gives 63, held to 62.
    const Case cases[] = {
        {1, 0, 1},    {1, 31, 30},  {1, 32, 33},   {1, 63, 62},   {5, 3, 1},     {5, 40, 45},
        {63, 31, 1},  {63, 32, 62}, {-1, 0, 1},    {-1, 63, 62},  {-20, 10, 30}, {-20, 50, 30},
        {-63, 0, 62}, {-63, 63, 1}, {INT32_MIN, 5, 62}, {INT32_MAX, 5, 1},
    };
    for (const Case& c : cases) {
        for (int k = 1; k <= 128; k++)
            paintPalette[k] = RGB{uint8_t(c.grey), uint8_t(c.grey), uint8_t(c.grey), 0};
        // With paletteNumber 0, the greys written above become the cycle the contrast works on.
        paletteNumber = 0;
        buildPalette();
        paletteContrast = c.contrast;
        rebuildPalette();
        for (int v = 1; v <= 128; v++)
            ASSERT_EQ(paintPalette[v], (RGB{uint8_t(c.expected), uint8_t(c.expected), uint8_t(c.expected), 0}))
                << "contrast " << c.contrast << " on " << c.grey;
    }
}

// Entries showing the stripe colour, by their place in the cycle.
std::vector<int> stripedEntries(const RGB& stripe)
{
    std::vector<int> entries;
    for (int v = 1; v <= 128; v++)
        if (paintPalette[v] == stripe)
            entries.push_back(v);
    return entries;
}

TEST_F(AnimationTest, StripesFallOnEverySixteenthSourceEntryAndTravel)
{
    stripeMode = 2;
    buildAndSettle(1);  // full-saturation colours: no entry is grey of itself
    const RGB grey{31, 31, 31, 0};
    // The settling rebuild read cyclePos 127: entry v shows source entry v - 1.
    ASSERT_EQ(cyclePos, 126.0f);
    // Stripes fall on source entries 16, 32 and so on up to 128, and entry v shows source v - 1,
    // so entry 1 shows source 128 and entry 17 shows source 16.
    std::vector<int> expected = {1, 17, 33, 49, 65, 81, 97, 113};
    for (int frame = 0; frame < 20; frame++) {
        std::vector<int> shown = stripedEntries(grey);
        // Sorting keeps the list ascending after 128 wraps round to 1.
        std::sort(expected.begin(), expected.end());
        ASSERT_EQ(shown, expected) << "frame " << frame;
        animatePalette();
        for (int& v : expected)
            v = v == 128 ? 1 : v + 1;  // cycleDirection 0: colours travel up
    }

    // Brightened stripes: 32 more on each component, at most 63.
    stripeMode = 1;
    cyclePos = 1.0f;
    rebuildPalette();
    for (int n = 16; n <= 128; n += 16) {
        const RGB& source = sourceCycle1[n];
        // At cyclePos 1, entry n - 1 shows source n, so these are the striped source entries.
        const RGB& shown = paintPalette[n - 1];
        EXPECT_LE(std::abs(shown.r - std::min(source.r + 32, 63)), 1) << n;
        EXPECT_LE(std::abs(shown.g - std::min(source.g + 32, 63)), 1) << n;
        EXPECT_LE(std::abs(shown.b - std::min(source.b + 32, 63)), 1) << n;
    }
}

// Rebuilds palette `number` once at cyclePos 1 with the given settings.
std::vector<RGB> rebuiltWith(int number, int repeat, int stripes)
{
    paletteNumber = number;
    buildPalette();
    cycleRepeat = repeat;
    stripeMode = stripes;
    cyclePos = 1.0f;
    rebuildPalette();
    // The copy covers entries 1 to 128, the cycle only.
    return std::vector<RGB>(paintPalette + 1, paintPalette + 129);
}

TEST_F(AnimationTest, ValuesNamingNoSettingActAsTheDefault)
{
    const std::vector<RGB> plain = rebuiltWith(7, 1, 0);
    // Repeat values 0, 2, 5, 63 and -1, and stripe values 3, 63 and -1, must give the same cycle
    // as repeat 1 without stripes.
    for (int repeat : {0, 2, 5, 63, -1})
        EXPECT_EQ(rebuiltWith(7, repeat, 0), plain) << "cycleRepeat " << repeat;
    for (int stripes : {3, 63, -1})
        EXPECT_EQ(rebuiltWith(7, 1, stripes), plain) << "stripeMode " << stripes;

    struct Case {
        int repeat, period;
    };
    for (Case c : {Case{3, 64}, Case{4, 32}}) {
        const std::vector<RGB> shown = rebuiltWith(7, c.repeat, 0);
        EXPECT_NE(shown, plain);
        // Repeat 3 makes the cycle repeat every 64 entries and repeat 4 every 32, checked across
        // all 128 entries.
        for (int v = 0; v + c.period < 128; v++)
            ASSERT_EQ(shown[v], shown[v + c.period]) << "cycleRepeat " << c.repeat << " entry " << v + 1;
    }
}

}  // namespace
