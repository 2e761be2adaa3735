// Seeding the engine's random numbers as the C library seeds rand().
#include "state/random.h"

RandomState randomState;

void seedRandom(uint32_t seed)
{
    if (seed == 0)
        seed = 1;
    // A minimal standard generator fills 31 words (Schrage's method on the
    // seed as a 32-bit signed word, wrapping as the library's does).
    int32_t filled[31];
    int32_t word = int32_t(seed);
    filled[0] = word;
    for (int i = 1; i < 31; i++) {
        const int64_t hi = word / 127773, lo = word % 127773;
        word = int32_t(uint32_t(16807 * lo - 2836 * hi));
        if (word < 0)
            word += 2147483647;
        filled[i] = word;
    }
    // The library's first draw adds word 3 and word 0 and its pointers then
    // move on together: as draws -31..-1 the words stand rotated by three.
    RandomState& s = randomState;
    s.next = 0;
    for (int k = 0; k < 31; k++)
        s.words[(uint32_t(k) - 31u) & 63u] = filled[(k + 3) % 31];
    // 310 draws are thrown away.
    for (int i = 0; i < 310; i++)
        nextRandom();
}
