#include "state/random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

// The engine's draws are the C library's, seed for seed, including the seeds
// the library treats specially (0) and those past 31 bits.
TEST(Random, DrawsWhatRandDrawsAfterTheSameSeed)
{
    for (uint32_t seed : {0u, 1u, 2u, 42u, 1765843200u, 2147483647u, 2147483648u, 4294967295u}) {
        srand(seed);
        seedRandom(seed);
        for (int i = 0; i < 100000; i++)
            ASSERT_EQ(nextRandom(), rand()) << "seed " << seed << ", draw " << i;
    }
}

}  // namespace
