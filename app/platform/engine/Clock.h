#pragma once
// Engine time in whole microseconds, so hand-advanced runs are exactly repeatable.
#include <cstdint>

namespace talvine::engine {

using Micros = std::int64_t;

constexpr Micros toMicros(double seconds) {
    return static_cast<Micros>(seconds * 1e6 + (seconds >= 0 ? 0.5 : -0.5));
}
constexpr double toSeconds(Micros micros) {
    return static_cast<double>(micros) / 1e6;
}

constexpr Micros kFixedStep = 20'000;     // 50 fixed steps a second
constexpr Micros kManualFrame = 10'000;   // frame length when the clock is advanced by hand
constexpr Micros kMaxRealFrame = 100'000; // a stalled real-time frame counts as at most 0.1 s

} // namespace talvine::engine
