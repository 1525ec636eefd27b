/*
 * Passes a component's timers and routines on to its engine, naming the component as owner so that
 * they can be ended as a group. It also gives routines the time and frame number of the current
 * engine and logs the errors that escape them.
 */
#include "platform/engine/Component.h"

#include <exception>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"

namespace talvine::engine {

Engine& Component::engine() const {
    return object_->engine();
}

// The lifetime ends first, so callbacks tied to it are dead before the subscriptions are dropped.
void Component::releaseAll() {
    lifetime_.end();
    untilHidden_.clear();
    untilDestroyed_.clear();
}

TimerId Component::invoke(double seconds, std::function<void()> action) {
    return engine().addTimer(this, toMicros(seconds), 0, std::move(action));
}

TimerId Component::invokeRepeating(double delaySeconds, double intervalSeconds, std::function<void()> action) {
    // An interval that rounds to 0 microseconds makes this a timer that runs once.
    return engine().addTimer(this, toMicros(delaySeconds), toMicros(intervalSeconds), std::move(action));
}

void Component::cancelInvoke(TimerId id) {
    engine().cancelTimer(id);
}

void Component::cancelAllInvokes() {
    engine().cancelTimersOf(this);
}

void Component::startRoutine(Routine routine) {
    engine().startRoutine(this, std::move(routine));
}

void Component::stopAllRoutines() {
    engine().cancelRoutinesOf(this);
}

// Rethrows the active exception to find its type. As nothing leaves this function, the routine
// counts as finished and the error does not reach the engine's loop.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error(std::string("Routine stopped by an error: ") + e.what());
    } catch (...) {
        log::error("Routine stopped by an error");
    }
}

Micros routineNow() {
    return Engine::current().now();
}
std::uint64_t routineFrame() {
    return Engine::current().frameCount();
}

} // namespace talvine::engine
