// The engine's random numbers: the C library's rand() sequence, drawn inline.
// Every draw of the engine goes through nextRandom, which gives exactly what
// rand() would after srand with the same seed (glibc's additive feedback
// generator), at a fraction of the cost: rand() takes a lock on every call,
// and the effects draw once per visited pixel.
#pragma once

#include <cstdint>

// The generator's state. Draw n adds the words of draws n - 31 and n - 3;
// word n lives at n mod 64, so that the positions wrap by a mask instead of a
// test. Written only by seedRandom and nextRandom.
struct RandomState {
    int32_t words[64];
    uint32_t next;  // n of the next draw
};
extern RandomState randomState;

// Seeds the generator as srand(seed) seeds rand(): the same draws follow.
// Called by startEngine (and by tests that predict draws).
void seedRandom(uint32_t seed);

// The next draw, 0..2^31 - 1, as rand() would give it. Main thread only.
inline int nextRandom()
{
    RandomState& s = randomState;
    const uint32_t n = s.next++;
    const uint32_t sum = uint32_t(s.words[(n - 31) & 63]) + uint32_t(s.words[(n - 3) & 63]);
    s.words[n & 63] = int32_t(sum);
    return int(sum >> 1);
}
