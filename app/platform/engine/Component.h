#pragma once
// Base of every behaviour attached to a GameObject.
//
// Lifecycle, in the order the engine calls it (see Engine.h for the frame order):
//   awake()      once, when the object is first shown (created active, or first activated)
//   onEnable()   each time the object becomes shown (right after awake the first time)
//   start()      once, at the beginning of the first frame after the first onEnable
//   fixedUpdate() every fixed step (50 a second) while shown
//   update()     every frame while shown
//   onDisable()  each time the object becomes hidden, and before onDestroy if shown
//   onDestroy()  once, when the object is destroyed (only if awake ran)
//   onApplicationFocus(bool) when the app gains or loses the focus, while shown
// Within one object, components are called in the order they were added; an object's components
// are called before its children's.
//
// What a component waits for is owned by it and ends with it: timers and routines end when it is
// hidden or destroyed, hub subscriptions made with subscribeUntilHidden are removed when it is
// hidden, and Callbacks made from lifetime() (request replies, downloads, sign-in completions)
// stop working when it is destroyed.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Event.h"
#include "platform/engine/Lifetime.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scoped.h"

namespace talvine::render {
struct RenderList;
}

namespace talvine::engine {

class GameObject;
class Engine;

using TimerId = std::uint64_t;

class Component {
public:
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    GameObject& gameObject() const { return *object_; }
    Engine& engine() const;
    // A service of the run (see Services.h); throws when main or the harness did not provide it.
    template <class T> T& service() const;
    template <class T> T* findService() const;

    // Ends when the component is destroyed (before onDestroy runs).
    const Lifetime& lifetime() const { return lifetime_; }

    // Lifecycle hooks.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationFocus(bool /*focused*/) {}

    // Widgets: drawing, taps and the automation dump.
    virtual void render(render::RenderList& /*out*/) const {}
    virtual bool tappable() const { return false; }
    virtual bool catchesTaps() const { return tappable(); } // stops a tap from reaching what lies below
    virtual void tap() {}
    virtual void layout() {} // place children; called every frame and before drawing
    virtual void describe(nlohmann::json& /*out*/) const {}

    // Timers owned by this component; they end when it is hidden or destroyed.
    TimerId invoke(double seconds, std::function<void()> action);
    TimerId invokeRepeating(double delaySeconds, double intervalSeconds, std::function<void()> action);
    void cancelInvoke(TimerId id);
    void cancelAllInvokes();

    // Step routines owned by this component; they end when it is hidden or destroyed.
    void startRoutine(Routine routine);
    void stopAllRoutines();

    // Subscribes method to a hub event until this component is next hidden (call it from onEnable).
    template <class C, class... Args> void subscribeUntilHidden(Event<Args...>& event, void (C::*method)(Args...)) {
        untilHidden_.push_back(event.scoped(Handler<Args...>::of(static_cast<C*>(this), method)));
    }
    // The same, until this component is destroyed (for subscriptions made once, in start).
    template <class C, class... Args> void subscribeUntilDestroyed(Event<Args...>& event, void (C::*method)(Args...)) {
        untilDestroyed_.push_back(event.scoped(Handler<Args...>::of(static_cast<C*>(this), method)));
    }
    // Keeps held (a service slot, a subscription) until this component is destroyed.
    void holdUntilDestroyed(Scoped held) { untilDestroyed_.push_back(std::move(held)); }

    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

protected:
    Component() = default;

private:
    friend class GameObject;
    friend class Engine;
    void releaseHidden() { untilHidden_.clear(); }
    void releaseAll();

    GameObject* object_ = nullptr;
    Lifetime lifetime_;
    std::vector<Scoped> untilHidden_;
    std::vector<Scoped> untilDestroyed_;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledCalled_ = false; // onEnable ran and onDisable has not yet
    bool startQueued_ = false;
};

} // namespace talvine::engine
