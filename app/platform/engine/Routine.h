#pragma once
// Step routines: C++20 coroutines that wait across frames on the engine clock.
//
//   Routine fall(Cell& c) { for (...) { co_await WaitSeconds{0.01}; ... } }
//   startRoutine(fall(c));
//
// A routine runs at once up to its first wait, then resumes on the main thread in the frame its
// wait is over. It belongs to the component that started it and ends (its frame is destroyed,
// locals run their destructors) when that component is hidden or destroyed.
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "platform/engine/Clock.h"

namespace talvine::engine {

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, Until, NextFrame, Condition } kind = Kind::None;
    Micros until = 0;
    std::uint64_t frame = 0;
    std::function<bool()> condition;
};

class Routine {
public:
    struct promise_type {
        RoutineWait wait;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            reset();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    Handle release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return bool(handle_); }

private:
    void reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

// Engine hooks the awaitables use (defined in Engine.cpp).
Micros routineNow();
std::uint64_t routineFrame();

// co_await WaitSeconds{1.0}: resume once the engine clock has moved on by that much.
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = {RoutineWait::Kind::Until, routineNow() + toMicros(seconds), 0, {}};
    }
    void await_resume() const noexcept {}
};

// co_await NextFrame{}: resume in the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().wait = {RoutineWait::Kind::NextFrame, 0, routineFrame() + 1, {}};
    }
    void await_resume() const noexcept {}
};

// co_await WaitUntil{[&]{ return done; }}: resume in the first frame the condition holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) { h.promise().wait = {RoutineWait::Kind::Condition, 0, 0, condition}; }
    void await_resume() const noexcept {}
};

// A value that arrives later (a web reply, a sign-in result). co_await gives the value once it is set.
// Completions come from the main-thread queue, so set() runs on the main thread.
template <class T> class Pending {
public:
    Pending() : state_(std::make_shared<std::optional<T>>()) {}
    void set(T value) const { *state_ = std::move(value); }
    bool ready() const { return state_->has_value(); }

    bool await_ready() const { return ready(); }
    void await_suspend(Routine::Handle h) const {
        auto state = state_;
        h.promise().wait = {RoutineWait::Kind::Condition, 0, 0, [state] { return state->has_value(); }};
    }
    T await_resume() const { return std::move(**state_); }

private:
    std::shared_ptr<std::optional<T>> state_;
};

} // namespace talvine::engine
