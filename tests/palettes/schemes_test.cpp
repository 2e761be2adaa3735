/*
 * Checks schemeColours against ramps written out by hand. For each listed palette number, every
 * channel of every table entry must lie within a tolerance of the straight line between its knots.
 * The colours at indices 0, 64 and 127 must match exactly, and every filler must be zero. A count
 * confirms that 20 numbers were covered. The second test checks that paired numbers return the
 * very same table and that numbers outside the table return null.
 */
#include "palettes/schemes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Each scheme's ramps written out independently of the code's tables, as
// "index:value" knots, with the colours of table indices 0, 64 and 127.
struct SchemeCase {
    // Numbers that share one table are listed together, so one case checks both.
    std::vector<int> numbers;
    // Space-separated "index:value" knots, in ascending index order, starting at index 0 and
    // ending at 127.
    const char* knots[3];  // red, green, blue
    int samples[3][3];     // index 0, 64, 127: red, green, blue
    // The largest distance allowed from the straight line: 1 for most schemes and 2 for palette
    // 20.
    double tolerance;
};

// Seven pairs plus six single numbers make the 20 numbers counted at the end. Number 0 is absent
// because it has no table.
const SchemeCase schemeCases[] = {
    {{1, 8},
     {"0:63 20:62 42:1 87:1 108:62 127:63", "0:0 43:1 63:63 108:63 127:6", "0:0 19:62 63:63 75:31 86:1 127:0"},
     {{63, 0, 0}, {0, 63, 61}, {63, 6, 0}},
     1},
    {{2, 11}, {"0:13 14:0 78:63 127:15", "0:0 127:0", "0:38 127:38"}, {{13, 0, 38}, {50, 0, 38}, {15, 0, 38}}, 1},
    {{3, 13},
     {"0:40 19:55 52:29 86:25 116:30 127:39", "0:40 19:55 51:29 84:38 115:29 127:39",
      "0:40 19:55 51:29 83:51 115:29 127:39"},
     {{40, 40, 40}, {28, 33, 38}, {39, 39, 39}},
     1},
    {{4, 14},
     {"0:14 7:15 20:23 52:2 78:0 103:1 111:4 127:14", "0:0 127:0", "0:40 12:39 22:37 51:44 73:2 87:2 108:44 127:40"},
     {{14, 0, 40}, {1, 0, 19}, {14, 0, 40}},
     1},
    {{5, 15},
     {"0:55 19:56 70:63 127:56", "0:2 6:0 70:43 126:4 127:4", "0:1 60:1 61:0 79:0 80:1 127:1"},
     {{55, 2, 1}, {63, 39, 0}, {56, 4, 1}},
     1},
    {{6, 17},
     {"0:38 31:41 67:38 95:41 127:38", "0:0 127:0", "0:51 2:51 3:46 30:4 33:7 61:51 91:1 94:2 124:49 127:49"},
     {{38, 0, 51}, {38, 0, 46}, {38, 0, 49}},
     1},
    {{7, 18},
     {"0:0 23:1 31:23 33:21 42:0 127:0", "0:33 10:34 15:42 22:62 42:63 53:38 80:0 102:1 126:33 127:33",
      "0:18 10:19 17:26 25:38 31:46 43:34 53:21 80:0 103:1 126:18 127:18"},
     {{0, 33, 18}, {0, 22, 12}, {0, 33, 18}},
     1},
    {{9},
     {"0:32 1:38 39:62 108:27 120:41 127:53", "0:18 38:54 107:11 121:34 127:49",
      "0:7 38:49 107:5 120:28 124:37 127:45"},
     {{32, 18, 7}, {49, 38, 32}, {53, 49, 45}},
     1},
    {{10},
     {"0:35 22:28 26:30 36:42 51:52 65:55 78:51 94:39 102:29 108:29 127:35", "0:0 35:1 50:30 64:39 77:30 93:0 127:0",
      "0:55 22:44 27:49 34:63 93:63 102:46 105:44 127:55"},
     {{35, 0, 55}, {55, 39, 63}, {35, 0, 55}},
     1},
    {{12}, {"0:10 65:0 93:24 127:52", "0:63 65:0 127:0", "0:0 65:1 127:62"}, {{10, 63, 0}, {0, 0, 0}, {52, 0, 62}}, 1},
    {{16},
     {"0:43 16:15 44:13 56:13 65:30 72:18 74:13 104:14 111:15 126:41 127:0",
      "0:46 19:27 34:17 56:17 60:29 65:47 73:19 75:17 96:18 111:29 126:45 127:0",
      "0:50 16:47 33:22 56:22 57:13 67:15 73:13 74:22 95:23 111:47 126:49 127:0"},
     {{43, 46, 50}, {28, 43, 15}, {0, 0, 0}},
     1},
    {{19},
     {"0:32 10:33 31:59 53:37 80:0 102:1 126:32 127:32", "0:1 14:1 31:28 35:24 52:1 127:1", "0:0 127:0"},
     {{32, 1, 0}, {22, 0, 0}, {32, 1, 0}},
     1},
    {{20},
     {"0:10 63:62 64:58 65:44 67:36 83:54 97:58 106:58 117:62 127:62", "0:34 63:62 64:56 65:38 67:26 84:40 127:62",
      "0:50 12:54 21:54 32:58 41:58 52:62 63:62 64:52 65:20 67:0 84:2 127:62"},
     {{10, 34, 50}, {58, 56, 52}, {62, 62, 62}},
     2},
};

// The straight-line value of a knot list at table index i.
double rampAt(const std::string& knots, int i)
{
    std::istringstream in(knots);
    std::string knot;
    int lastIndex = -1;
    double lastValue = 0;
    while (in >> knot) {
        // The text before the colon is the index and the text after it is the value.
        const int index = std::stoi(knot.substr(0, knot.find(':')));
        const double value = std::stoi(knot.substr(knot.find(':') + 1));
        if (index == i)
            return value;
        // Between two knots the value is interpolated linearly. Palette 2's red has knots 14:0 and
        // 78:63, so index 64 gives 63 * 50 / 64 = 49.22, within 1 of the sample 50.
        if (index > i)
            return lastValue + (value - lastValue) * (i - lastIndex) / (index - lastIndex);
        lastIndex = index;
        lastValue = value;
    }
    // Reached only when i lies past the last knot.
    ADD_FAILURE() << "index " << i << " beyond the knots " << knots;
    return 0;
}

int component(const RGB& c, int channel)
{
    return channel == 0 ? c.r : channel == 1 ? c.g : c.b;
}

TEST(Schemes, EveryPaletteFollowsItsRampsAndHitsItsSampleColours)
{
    int numbersSeen = 0;
    for (const SchemeCase& s : schemeCases) {
        for (int number : s.numbers) {
            numbersSeen++;
            const RGB* colours = schemeColours(number);
            // ASSERT stops here because the channel loops below would dereference a null table.
            ASSERT_NE(colours, nullptr) << "palette " << number;
            for (int channel = 0; channel < 3; channel++) {
                for (int i = 0; i < schemeLength; i++) {
                    const int value = component(colours[i], channel);
                    EXPECT_LE(std::fabs(value - rampAt(s.knots[channel], i)), s.tolerance)
                        << "palette " << number << " channel " << channel << " index " << i << " holds " << value;
                }
                const int sampleIndex[3] = {0, 64, 127};
                for (int k = 0; k < 3; k++)
                    EXPECT_EQ(component(colours[sampleIndex[k]], channel), s.samples[k][channel])
                        << "palette " << number << " channel " << channel << " index " << sampleIndex[k];
            }
            for (int i = 0; i < schemeLength; i++)
                EXPECT_EQ(colours[i].filler, 0);
        }
    }
    // Guards against a case or number dropping out of the table unnoticed.
    EXPECT_EQ(numbersSeen, 20);
}

TEST(Schemes, PairsShareOneTableAndOtherNumbersNone)
{
    const int pairs[7][2] = {{1, 8}, {2, 11}, {3, 13}, {4, 14}, {5, 15}, {6, 17}, {7, 18}};
    for (const auto& pair : pairs)
        EXPECT_EQ(schemeColours(pair[0]), schemeColours(pair[1])) << pair[0] << " and " << pair[1];
    for (int number : {0, -1, 21, 1000, INT32_MIN, INT32_MAX})
        EXPECT_EQ(schemeColours(number), nullptr) << number;
}

}  // namespace
