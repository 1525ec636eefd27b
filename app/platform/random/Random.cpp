/*
 * Draws uniform whole numbers from one engine that the whole process shares, so reseeding it
 * affects every later draw.
 */
#include "platform/random/Random.h"

#include <random>

namespace talvine::random {

namespace {
std::mt19937_64& engine() {
    static std::mt19937_64 e{std::random_device{}()};
    return e;
}
} // namespace

int range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes both ends, hence the minus one: range(0, 6) gives 0 to 5.
    std::uniform_int_distribution<int> dist(minInclusive, maxExclusive - 1);
    return dist(engine());
}

void seed(std::uint64_t value) {
    engine().seed(value);
}

} // namespace talvine::random
