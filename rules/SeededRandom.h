#pragma once
// A random source that repeats itself: the same seed gives the same draws, so a game against a level can
// be played again move for move. Draws as the app's platform source does (a 64-bit Mersenne twister and a
// uniform distribution), so a seed means the same choices on both.
#include <cstdint>
#include <random>

#include "rules/RandomSource.h"

namespace talvine::board {

class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(std::uint64_t seed) : engine_(seed) {}

    int range(int minInclusive, int maxExclusive) override {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(engine_);
    }

private:
    std::mt19937_64 engine_;
};

} // namespace talvine::board
