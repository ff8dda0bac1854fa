#pragma once
// The game's random numbers: the classic C library generator with results 0 ... 32767, which
// every random formula of the game is written for. One generator per run, seedable for tests.

#include <cstdint>

inline constexpr int kRandMax = 32767;

class Random15 {
public:
    explicit Random15(uint32_t seed = 1) : seed_(seed) {}
    void Seed(uint32_t seed) { seed_ = seed; }
    // The whole state: Seed(State()) continues the same sequence (saved games keep it).
    uint32_t State() const { return seed_; }
    int Next()
    {
        seed_ = seed_ * 214013u + 2531011u;
        return static_cast<int>((seed_ >> 16) & 0x7FFF);
    }

private:
    uint32_t seed_;
};

// The run's generator, as the C library's rand() was.
Random15& GameRandom();
inline int GameRand() { return GameRandom().Next(); }
