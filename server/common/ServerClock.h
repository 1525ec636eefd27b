#pragma once
// The servers' clock behind an interface, so every expiry, window, limit and timer can run on a
// hand-advanced clock in tests. Milliseconds underneath: the arena's timers count them, the backend's
// records keep whole seconds (now()).
#include <atomic>
#include <cstdint>
#include <string>

namespace talvine::server {

using Millis = std::int64_t;

class ManualClock;

class Clock {
public:
    virtual ~Clock() = default;
    // Milliseconds on this clock's own scale.
    virtual Millis millis() const = 0;
    // Whole seconds on the same scale (rounded down).
    std::int64_t now() const {
        const Millis ms = millis();
        return (ms >= 0 ? ms : ms - 999) / 1000;
    }
    // The hand-advanced clock this is, if it is one: then nothing moves it but a test (the arena's
    // scheduler moves it timer by timer).
    virtual ManualClock* manual() { return nullptr; }
};

// The wall clock: since the Unix epoch (the backend's records and expiries).
class SystemClock final : public Clock {
public:
    Millis millis() const override;
};

// A clock that never goes back, from an arbitrary start (the arena's timers).
class SteadyClock final : public Clock {
public:
    Millis millis() const override;
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(std::int64_t startSeconds = 1'700'000'000) : ms_(startSeconds * 1000) {}
    Millis millis() const override { return ms_.load(); }
    ManualClock* manual() override { return this; }
    void advance(std::int64_t seconds) { ms_ += seconds * 1000; }
    void set(std::int64_t seconds) { ms_ = seconds * 1000; }
    void setMillis(Millis ms) { ms_ = ms; }

private:
    std::atomic<Millis> ms_;
};

// "YYYY-MM-DD HH:MM:SS" in UTC.
std::string formatUtc(std::int64_t epochSeconds);

} // namespace talvine::server
