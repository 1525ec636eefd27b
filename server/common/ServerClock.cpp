/*
 * Reads the system and steady clocks in milliseconds and formats epoch seconds as UTC text.
 */
#include "common/ServerClock.h"

#include <chrono>
#include <ctime>

namespace talvine::server {

Millis SystemClock::millis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

Millis SteadyClock::millis() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string formatUtc(std::int64_t epochSeconds) {
    std::time_t t = static_cast<std::time_t>(epochSeconds);
    std::tm tm{};
    // gmtime_r fills the caller's tm, so threads formatting at the same time do not share a buffer
    // as with gmtime.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

} // namespace talvine::server
