#pragma once
// Wall-clock seconds behind an interface so limits and expiries can be tested on a hand-advanced clock.
#include <atomic>
#include <cstdint>
#include <string>

namespace talvine::server {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds since the Unix epoch.
    virtual std::int64_t now() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t now() const override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t start = 1'700'000'000) : t_(start) {}
    std::int64_t now() const override { return t_.load(); }
    void advance(std::int64_t seconds) { t_ += seconds; }
    void set(std::int64_t t) { t_ = t; }

private:
    std::atomic<std::int64_t> t_;
};

// "YYYY-MM-DD HH:MM:SS" in UTC.
std::string formatUtc(std::int64_t epochSeconds);

} // namespace talvine::server
