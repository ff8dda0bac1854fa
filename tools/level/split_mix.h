#pragma once
// SplitMix64: a small seeded generator for the level checks' sample points, the same sequence on
// every machine.

#include <cstdint>

namespace levelc {

struct SplitMix {
    uint64_t s;
    uint64_t Next()
    {
        uint64_t z = (s += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1) from the top 53 bits.
    double Unit() { return (Next() >> 11) * (1.0 / 9007199254740992.0); }
};

} // namespace levelc
