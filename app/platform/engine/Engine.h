#pragma once
// The engine runtime: clock, frames, fixed steps, scenes, persistent objects, timers, routines and
// the main-thread queue.
//
// One frame, in order:
//   1. the main-thread queue is drained (work posted by other threads)
//   2. a pending scene load whose frame has come is applied (old scene destroyed, new one built)
//   3. start() of every component shown since the last frame
//   4. fixed steps: fixedUpdate() once per 20 ms of accumulated time
//   5. the clock moves on; due timers fire, then waiting routines whose wait is over resume
//   6. update() of every shown component
//   7. deferred destroys are carried out
// A scene change is never applied in the middle of a frame.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Clock.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MainQueue.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Services.h"

namespace talvine::engine {

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The live engine (one at a time; set by the constructor).
    static Engine& current();
    static bool exists();

    // The run's services (built by main or a test harness; see Services.h). They outlive every
    // object of the engine.
    Services& services() { return services_; }
    const Services& services() const { return services_; }

    // Clock.
    void advance(double seconds); // runs frames of 10 ms (the last one shorter) deterministically
    void frame(Micros delta);     // runs one frame of the given length
    double time() const { return toSeconds(now_); }
    Micros now() const { return now_; }
    double deltaTime() const { return toSeconds(delta_); }
    std::uint64_t frameCount() const { return frame_; }

    // Scenes. The first registered scene has build index 0.
    int registerScene(std::string name, SceneBuilder builder);
    bool hasScene(const std::string& name) const;
    std::vector<std::string> sceneNames() const;  // in build order
    void loadScene(const std::string& name);      // applied at the next frame boundary
    void loadSceneAsync(const std::string& name); // applied a few frames later (background load)
    void loadSceneNow(const std::string& name);   // applied at once; only between frames
    Scene* activeScene() const { return active_.get(); }
    int activeSceneIndex() const { return active_ ? active_->buildIndex() : -1; }
    std::string activeSceneName() const { return active_ ? active_->name() : std::string(); }

    // Objects that survive every scene change.
    void dontDestroyOnLoad(GameObject& object);
    GameObject& createPersistent(std::string name);
    const std::vector<std::unique_ptr<GameObject>>& persistentRoots() const { return persistent_; }

    // Lookup across the active scene and the persistent objects.
    GameObject* findByPath(std::string_view path) const;              // "Root/Child/Leaf"
    std::vector<GameObject*> findWithTag(std::string_view tag) const; // shown objects only
    // Root objects in drawing order: the scene's, then the persistent ones (drawn on top).
    std::vector<GameObject*> roots() const;

    // App focus (window focus on the desktop).
    void setFocus(bool focused);

    // Work from other threads, run on the main thread at the start of the next frame.
    void post(std::function<void()> work) { queue_->post(std::move(work)); }
    // For threads that may outlive the engine: work posted once it is gone is dropped.
    std::weak_ptr<MainQueue> mainQueue() const { return queue_; }

    // Timers and routines (used through Component).
    TimerId addTimer(Component* owner, Micros delay, Micros interval, std::function<void()> action);
    void cancelTimer(TimerId id);
    void startRoutine(Component* owner, Routine routine);
    void cancelOwned(Component* owner); // timers and routines of a component
    void cancelTimersOf(Component* owner);
    void cancelRoutinesOf(Component* owner);
    std::size_t timerCount() const;
    std::size_t routineCount() const;

    // Building object trees: while a construction is open, attaching components runs no lifecycle
    // calls; when the outermost one closes, the built trees are shown (awake, onEnable) in tree order,
    // so a builder can finish wiring an object before any of its components runs.
    class Construction {
    public:
        explicit Construction(Engine& e) : engine_(e) { ++engine_.constructionDepth_; }
        ~Construction();
        Construction(const Construction&) = delete;
        Construction& operator=(const Construction&) = delete;
        void activateLater(GameObject& root) { engine_.builtRoots_.push_back(&root); }

    private:
        Engine& engine_;
    };
    bool constructing() const { return constructionDepth_ > 0; }

    // Called by GameObject.
    void queueStart(Component* component);
    void queueDestroy(GameObject* object);
    void forgetComponent(Component* component);
    std::unique_ptr<GameObject> detachRoot(GameObject& root);

private:
    Services services_; // first: destroyed after every object
    std::shared_ptr<MainQueue> queue_ = std::make_shared<MainQueue>();
    int constructionDepth_ = 0;
    std::vector<GameObject*> builtRoots_;

    struct Timer {
        TimerId id;
        Component* owner;
        Micros due;
        Micros interval;
        std::function<void()> action;
        bool cancelled = false;
    };
    struct RoutineEntry {
        std::uint64_t id;
        Component* owner;
        Routine::Handle handle;
        bool running = false;
        bool cancelled = false;
    };
    struct PendingLoad {
        std::string name;
        std::uint64_t atFrame;
    };

    void applySceneLoad(const std::string& name);
    void runStarts();
    void runTimers();
    void runRoutines();
    bool resumeRoutine(RoutineEntry& entry); // false when the routine finished
    void collectShown(std::vector<Component*>& out) const;
    void flushDestroys();
    void purgeRoutines();

    Micros now_ = 0;
    Micros delta_ = 0;
    Micros fixedAccumulator_ = 0;
    std::uint64_t frame_ = 0;
    bool inFrame_ = false;

    std::vector<std::pair<std::string, SceneBuilder>> sceneRegistry_;
    std::unique_ptr<Scene> active_;
    std::optional<PendingLoad> pendingLoad_;
    std::vector<std::unique_ptr<GameObject>> persistent_;

    std::vector<Component*> startQueue_;
    std::vector<GameObject*> destroyQueue_;

    TimerId nextTimerId_ = 1;
    std::vector<Timer> timers_;
    std::uint64_t nextRoutineId_ = 1;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
};

template <class T> T& Component::service() const {
    return engine().services().get<T>();
}
template <class T> T* Component::findService() const {
    return engine().services().find<T>();
}

// The single-instance rule for app-wide objects: the first copy takes T's service slot (until it is
// destroyed) and survives scene changes; a later copy destroys its object at once and must do
// nothing else. Returns true when `self` holds the slot.
template <class T> bool claimSingleInstance(T& self) {
    Services& services = self.engine().services();
    if (T* holder = services.template find<T>(); holder && holder != &self) {
        self.gameObject().destroyImmediate();
        return false;
    }
    if (!services.template find<T>()) self.holdUntilDestroyed(services.template attach<T>(self));
    self.engine().dontDestroyOnLoad(self.gameObject());
    return true;
}

// What a static getInstance() returns: T's slot in the live engine's services, or nullptr.
template <class T> T* instanceOf() {
    return Engine::exists() ? Engine::current().services().find<T>() : nullptr;
}

} // namespace talvine::engine
