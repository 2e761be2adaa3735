// Seeding the engine's random numbers as the C library seeds rand().
#include "state/random.h"

RandomState randomState;

void seedRandom(uint32_t seed)
{
    RandomState& s = randomState;
    if (seed == 0)
        seed = 1;
    // A minimal standard generator fills the words (Schrage's method on the
    // seed as a 32-bit signed word, wrapping as the library's does), then 310
    // draws are thrown away.
    int32_t word = int32_t(seed);
    s.words[0] = word;
    for (int i = 1; i < 31; i++) {
        const int64_t hi = word / 127773, lo = word % 127773;
        word = int32_t(uint32_t(16807 * lo - 2836 * hi));
        if (word < 0)
            word += 2147483647;
        s.words[i] = word;
    }
    s.front = 3;
    s.rear = 0;
    for (int i = 0; i < 310; i++)
        nextRandom();
}
