#pragma once
// The arena's time in milliseconds, behind an interface so every timer of the arena (turns, recovery
// allowance, idle and handshake limits, rate windows) runs on a clock that tests advance by hand.
#include <atomic>
#include <chrono>
#include <cstdint>

namespace talvine::arena {

using Millis = std::int64_t;

class ArenaClock {
public:
    virtual ~ArenaClock() = default;
    virtual Millis now() const = 0;
    // A hand-advanced clock is moved by the scheduler itself, timer by timer.
    virtual bool manual() const { return false; }
    virtual void set(Millis) {}
};

class SteadyArenaClock final : public ArenaClock {
public:
    Millis now() const override {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

class ManualArenaClock final : public ArenaClock {
public:
    explicit ManualArenaClock(Millis start = 1'000'000) : now_(start) {}
    Millis now() const override { return now_.load(); }
    bool manual() const override { return true; }
    void set(Millis t) override { now_ = t; }

private:
    std::atomic<Millis> now_;
};

} // namespace talvine::arena
