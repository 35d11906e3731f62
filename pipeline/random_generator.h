#pragma once
// The linear congruential random generator of the particle system. The frame
// driver reseeds it every frame, so a frame's draws depend only on the seed and
// on the order in which they are taken.
#include <cstdint>

struct TRandomGenerator {
    std::uint32_t State = 0;

    void Seed(std::uint32_t seed) { State = seed; }
    /// Next number in 0..32767.
    int Next() {
        State = State * 214013u + 2531011u;
        return static_cast<int>((State >> 16) & 0x7FFFu);
    }
};
