/*
 * Checks the stored seed pictures as raw bytes. picture(n) finds the n-th picture, counting from
 * 1, in one flat array, and histogram counts each byte value in it. The tests compare each
 * picture's value statistics, the commonest value of picture 2, and the left-right and top-bottom
 * symmetry of four pictures.
 */
#include "looks/seed_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

constexpr int pictureSize = seedPictureWidth * seedPictureHeight;

const uint8_t* picture(int n) { return seedPictureData + (n - 1) * pictureSize; }

std::array<int, 256> histogram(int n)
{
    std::array<int, 256> counts{};
    for (int i = 0; i < pictureSize; ++i)
        ++counts[picture(n)[i]];
    return counts;
}

// lowest and highest are the smallest and largest values present, empty counts zeros, and distinct
// counts the values that appear at least once.
struct Stats {
    int lowest, highest, empty, distinct;
};

TEST(SeedData, EachPictureHasItsValueStatistics)
{
    const Stats expected[seedPictureCount] = {
        {0, 128, 1116, 129}, {1, 127, 0, 127},  {0, 128, 28762, 129}, {0, 128, 14762, 129},
        {0, 128, 248, 105},  {1, 128, 0, 128},  {0, 128, 559, 116},   {0, 128, 128, 101},
        {0, 128, 17292, 65}, {1, 128, 0, 128},  {0, 127, 29239, 128},
    };
    for (int n = 1; n <= seedPictureCount; ++n) {
        SCOPED_TRACE("picture " + std::to_string(n));
        std::array<int, 256> counts = histogram(n);
        // lowest starts at -1 so that the first value with a nonzero count sets it; the ascending
        // scan then leaves highest at the last such value.
        Stats got{-1, -1, counts[0], 0};
        for (int v = 0; v < 256; ++v)
            if (counts[v] > 0) {
                if (got.lowest < 0)
                    got.lowest = v;
                got.highest = v;
                ++got.distinct;
            }
        EXPECT_EQ(got.lowest, expected[n - 1].lowest);
        EXPECT_EQ(got.highest, expected[n - 1].highest);
        EXPECT_EQ(got.empty, expected[n - 1].empty);
        EXPECT_EQ(got.distinct, expected[n - 1].distinct);
    }
}

TEST(SeedData, PictureTwoGroundIsTheCommonestValue)
{
    std::array<int, 256> counts = histogram(2);
    EXPECT_EQ(std::max_element(counts.begin(), counts.end()) - counts.begin(), 43);
}

TEST(SeedData, MirroredPicturesAreSymmetricBothWays)
{
    for (int n : {5, 8, 9, 10}) {
        SCOPED_TRACE("picture " + std::to_string(n));
        const uint8_t* p = picture(n);
        int mismatches = 0;
        for (int r = 0; r < seedPictureHeight; ++r)
            for (int j = 0; j < seedPictureWidth; ++j) {
                uint8_t v = p[r * seedPictureWidth + j];
                // Each pixel is compared with its mirror across the vertical and the horizontal
                // centre line, so one unequal pair adds to the count twice; only zero passes.
                mismatches += v != p[r * seedPictureWidth + (seedPictureWidth - 1 - j)];
                mismatches += v != p[(seedPictureHeight - 1 - r) * seedPictureWidth + j];
            }
        EXPECT_EQ(mismatches, 0);
    }
}

}  // namespace
