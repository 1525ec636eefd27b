#pragma once
// Where the computer players draw their random choices from. The caller owns it and decides how it is
// seeded: the app hands over its platform's numbers, tests and tools a seeded generator (SeededRandom.h).
namespace talvine::board {

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // A whole number in [minInclusive, maxExclusive); minInclusive when the range is empty.
    virtual int range(int minInclusive, int maxExclusive) = 0;
};

} // namespace talvine::board
