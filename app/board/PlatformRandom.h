#pragma once
// The platform's random numbers as the computer players' random source: seeded from the operating system
// in the app, by random::seed in tests.
#include "platform/random/Random.h"
#include "rules/RandomSource.h"

namespace talvine::board {

class PlatformRandom final : public RandomSource {
public:
    int range(int minInclusive, int maxExclusive) override { return random::range(minInclusive, maxExclusive); }
};

} // namespace talvine::board
