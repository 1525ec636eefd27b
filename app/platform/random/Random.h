#pragma once
// The platform's uniform random integer. Seedable so tests can make choices repeatable.
#include <cstdint>

namespace talvine::random {

// A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
int range(int minInclusive, int maxExclusive);

// Restarts the sequence from a seed (tests). The app seeds from the OS at first use.
void seed(std::uint64_t value);

} // namespace talvine::random
