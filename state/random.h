// The engine's random numbers: the C library's rand() sequence, drawn inline.
// Every draw of the engine goes through nextRandom, which gives exactly what
// rand() would after srand with the same seed (glibc's additive feedback
// generator), at a fraction of the cost: rand() takes a lock on every call,
// and the effects draw once per visited pixel.
#pragma once

#include <cstdint>

// The generator's state: 31 words of additive feedback, the two positions the
// next draw adds. Written only by seedRandom and nextRandom.
struct RandomState {
    int32_t words[31];
    int front, rear;
};
extern RandomState randomState;

// Seeds the generator as srand(seed) seeds rand(): the same draws follow.
// Called by startEngine (and by tests that predict draws).
void seedRandom(uint32_t seed);

// The next draw, 0..2^31 - 1, as rand() would give it. Main thread only.
inline int nextRandom()
{
    RandomState& s = randomState;
    const uint32_t sum = uint32_t(s.words[s.front]) + uint32_t(s.words[s.rear]);
    s.words[s.front] = int32_t(sum);
    s.front = s.front == 30 ? 0 : s.front + 1;
    s.rear = s.rear == 30 ? 0 : s.rear + 1;
    return int(sum >> 1);
}
