/*
 * Runs the app in frames: advance() cuts a span of time into steps, and frame() takes a step
 * through queued work, a waiting scene load, starts, fixed steps, timers, routines, updates and
 * finally the freeing of destroyed objects. Root objects are owned by the active scene or by the
 * persistent list, which survives scene changes. Destroying is split in two: queueDestroy()
 * records an object, and flushDestroys() runs its hooks and frees it later. Timers and routines
 * carry their owning component, through which they are cancelled together.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <stdexcept>

#include "platform/log/Log.h"

namespace talvine::engine {

namespace {
// The engine constructed last; its destructor clears this only if no newer engine has taken the
// place.
Engine* g_current = nullptr;
constexpr std::uint64_t kBackgroundLoadFrames = 3;
} // namespace

Engine::Engine() {
    g_current = this;
}

Engine::~Engine() {
    // Tear down like a final scene change: everything gets onDisable/onDestroy, then memory goes.
    for (auto& root : persistent_) root->runDestroy();
    if (active_)
        for (auto& root : active_->roots_) root->runDestroy();
    // The queue holds plain pointers; the objects themselves are freed with the lists that own
    // them below.
    destroyQueue_.clear();
    // Destroying a suspended routine also destroys its local variables, so this happens while the
    // objects they may refer to still exist.
    for (auto& r : routines_)
        if (r->handle) r->handle.destroy();
    routines_.clear();
    timers_.clear();
    active_.reset();
    persistent_.clear();
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::current() {
    if (!g_current) throw std::logic_error("no engine is running");
    return *g_current;
}

bool Engine::exists() {
    return g_current != nullptr;
}

Engine::Construction::~Construction() {
    // Constructions can be nested, and only the outermost one activates. With a depth of 2, the
    // inner one leaves 1 and returns, and the outer one reaches 0 and goes on.
    if (--engine_.constructionDepth_ > 0) return;
    // The list is moved out first, so objects built during activation go into a fresh list and do
    // not disturb this loop.
    auto roots = std::move(engine_.builtRoots_);
    engine_.builtRoots_.clear();
    for (GameObject* root : roots)
        if (root->activeInHierarchy()) root->activate();
}

// ---- clock ----

void Engine::advance(double seconds) {
    // Counted in whole microseconds: 0.025 s is 25000, which gives frames of 10000, 10000 and
    // 5000. Zero or a negative time runs no frame.
    Micros remaining = toMicros(seconds);
    while (remaining > 0) {
        const Micros step = std::min(remaining, kManualFrame);
        frame(step);
        remaining -= step;
    }
}

void Engine::frame(Micros delta) {
    // While this is set, loadSceneNow() puts the load off to the next frame.
    inFrame_ = true;
    ++frame_;
    delta_ = delta;

    for (auto& w : queue_->take()) w();

    if (pendingLoad_ && frame_ >= pendingLoad_->atFrame) {
        // The name is copied and the request cleared before the load, so that a load asked for
        // while the new scene is built is kept.
        const std::string name = pendingLoad_->name;
        pendingLoad_.reset();
        applySceneLoad(name);
    }

    // Comes after the scene load, so components that a new scene has just shown are started in the
    // same frame, before the fixed steps.
    runStarts();

    std::vector<Component*> shown;
    // What is left over carries on to later frames: with frames of 10000, a fixed step of 20000
    // runs in each second frame, while one frame of 100000 runs five.
    fixedAccumulator_ += delta;
    while (fixedAccumulator_ >= kFixedStep) {
        fixedAccumulator_ -= kFixedStep;
        shown.clear();
        collectShown(shown);
        // The list was gathered before this loop, and an earlier fixedUpdate() may have hidden a
        // later component, so the flag is tested again.
        for (Component* c : shown)
            if (c->enabledCalled_) c->fixedUpdate();
    }

    // The clock moves after the fixed steps: fixedUpdate() still sees the previous time, while
    // timers, routines and update() see the new one.
    now_ += delta;
    runTimers();
    runRoutines();

    shown.clear();
    collectShown(shown);
    for (Component* c : shown)
        if (c->enabledCalled_) c->update();

    // Comes last, when the loops above no longer use their component pointers.
    flushDestroys();
    inFrame_ = false;
}

// ---- scenes ----

int Engine::registerScene(std::string name, SceneBuilder builder) {
    // Registering a name again swaps its builder but keeps its index, which is its position in the
    // order of registration.
    for (std::size_t i = 0; i < sceneRegistry_.size(); ++i)
        if (sceneRegistry_[i].first == name) {
            sceneRegistry_[i].second = std::move(builder);
            return static_cast<int>(i);
        }
    sceneRegistry_.emplace_back(std::move(name), std::move(builder));
    return static_cast<int>(sceneRegistry_.size() - 1);
}

bool Engine::hasScene(const std::string& name) const {
    return std::any_of(sceneRegistry_.begin(), sceneRegistry_.end(), [&](auto& e) { return e.first == name; });
}

std::vector<std::string> Engine::sceneNames() const {
    std::vector<std::string> names;
    for (const auto& entry : sceneRegistry_) names.push_back(entry.first);
    return names;
}

void Engine::loadScene(const std::string& name) {
    // Replaces a load that is already waiting, whether it was a background one or not.
    pendingLoad_ = PendingLoad{name, frame_ + 1};
}

void Engine::loadSceneAsync(const std::string& name) {
    // A load at once that is already waiting wins over a later background one.
    if (pendingLoad_ && pendingLoad_->atFrame <= frame_ + 1) return;
    // Asked for in frame 10, the load is applied in frame 13, unless a later request replaces it.
    pendingLoad_ = PendingLoad{name, frame_ + kBackgroundLoadFrames};
}

void Engine::loadSceneNow(const std::string& name) {
    // Within a frame, the caller may be a component of the very scene that a load would free.
    if (inFrame_) {
        loadScene(name);
        return;
    }
    // Otherwise an older request would replace this scene in a later frame.
    pendingLoad_.reset();
    applySceneLoad(name);
}

void Engine::applySceneLoad(const std::string& name) {
    auto it = std::find_if(sceneRegistry_.begin(), sceneRegistry_.end(), [&](auto& e) { return e.first == name; });
    // An unknown name leaves the current scene running untouched.
    if (it == sceneRegistry_.end()) {
        log::error("Scene '" + name + "' couldn't be loaded because it is not registered");
        return;
    }
    flushDestroys();
    if (active_) {
        // The hooks run on all roots while the old scene is still whole. The flush then frees what
        // was queued meanwhile, since a pointer left in the queue would dangle after the reset.
        for (auto& root : active_->roots_) root->runDestroy();
        flushDestroys();
        active_.reset();
    }
    const int index = static_cast<int>(it - sceneRegistry_.begin());
    active_ = std::make_unique<Scene>(*this, name, index);
    {
        // The roots are activated when this goes out of scope, after the builder has finished, so
        // no object wakes up in a half-built scene. The builder already sees the new scene as the
        // active one.
        Construction construction(*this);
        it->second(*active_);
        for (auto& root : active_->roots_) construction.activateLater(*root);
    }
}

GameObject& Scene::createRoot(std::string name) {
    roots_.push_back(std::make_unique<GameObject>(*engine_, std::move(name)));
    return *roots_.back();
}

// Moves ownership to the persistent list. A child is cut from its parent and becomes a root; the
// object itself stays at its address, so references to it remain valid.
void Engine::dontDestroyOnLoad(GameObject& object) {
    if (object.destroyed() || object.persistent()) return;
    std::unique_ptr<GameObject> owned;
    if (GameObject* parent = object.parent()) {
        auto& siblings = parent->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& p) { return p.get() == &object; });
        if (it == siblings.end()) return;
        owned = std::move(*it);
        siblings.erase(it);
        owned->parent_ = nullptr;
    } else {
        owned = detachRoot(object);
    }
    if (!owned) return;
    owned->persistent_ = true;
    persistent_.push_back(std::move(owned));
}

GameObject& Engine::createPersistent(std::string name) {
    persistent_.push_back(std::make_unique<GameObject>(*this, std::move(name)));
    persistent_.back()->persistent_ = true;
    return *persistent_.back();
}

// Hands over ownership, or null if the object is in neither list. A caller that drops the result
// frees the object and its subtree.
std::unique_ptr<GameObject> Engine::detachRoot(GameObject& root) {
    auto take = [&](std::vector<std::unique_ptr<GameObject>>& list) -> std::unique_ptr<GameObject> {
        auto it = std::find_if(list.begin(), list.end(), [&](auto& p) { return p.get() == &root; });
        if (it == list.end()) return nullptr;
        auto owned = std::move(*it);
        list.erase(it);
        return owned;
    };
    if (active_)
        if (auto owned = take(active_->roots_)) return owned;
    return take(persistent_);
}

// Returns a separate list, so a caller can go through it while the owning lists change.
std::vector<GameObject*> Engine::roots() const {
    std::vector<GameObject*> out;
    if (active_)
        for (auto& r : active_->roots_)
            if (!r->destroyed()) out.push_back(r.get());
    for (auto& r : persistent_)
        if (!r->destroyed()) out.push_back(r.get());
    return out;
}

GameObject* Engine::findByPath(std::string_view path) const {
    // "Canvas/Panel/Play" is split into the root name "Canvas" and the rest "Panel/Play"; without
    // a slash the rest is empty. Roots may share a name, so the search goes on when one of them
    // has no match.
    const auto slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (GameObject* root : roots())
        if (root->name() == first)
            if (GameObject* hit = root->find(rest)) return hit;
    return nullptr;
}

std::vector<GameObject*> Engine::findWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    std::function<void(GameObject*)> walk = [&](GameObject* o) {
        if (!o->activeInHierarchy()) return;
        if (o->tag() == tag) out.push_back(o);
        for (auto& ch : o->children()) walk(ch.get());
    };
    for (GameObject* root : roots()) walk(root);
    return out;
}

void Engine::collectShown(std::vector<Component*>& out) const {
    // Depth first with a stack. Roots and children are pushed in reverse so that they come off in
    // their own order, and a hidden or destroyed object drops its whole subtree.
    std::vector<GameObject*> stack;
    const auto rs = roots();
    for (auto it = rs.rbegin(); it != rs.rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (o->destroyed() || !o->activeSelf()) continue;
        for (auto& c : o->components())
            if (c->enabledCalled_) out.push_back(c.get());
        const auto& ch = o->children();
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(it->get());
    }
}

void Engine::setFocus(bool focused) {
    std::vector<Component*> shown;
    collectShown(shown);
    for (Component* c : shown)
        if (c->enabledCalled_) c->onApplicationFocus(focused);
}

// ---- lifecycle queues ----

void Engine::queueStart(Component* component) {
    // The flag keeps a component from standing in the queue twice.
    if (component->startQueued_) return;
    component->startQueued_ = true;
    startQueue_.push_back(component);
}

void Engine::runStarts() {
    // Components shown by a start() get theirs in the same pass.
    while (!startQueue_.empty()) {
        // Moved out because start() may show more components, which then queue up for the next
        // turn of the loop.
        auto batch = std::move(startQueue_);
        startQueue_.clear();
        std::vector<Component*> notYet;
        for (Component* c : batch) {
            // forgetComponent() leaves null in place of a component that is gone.
            if (!c) continue;
            if (!c->enabledCalled_) { // hidden again before its first frame: wait for the next showing
                notYet.push_back(c);
                continue;
            }
            c->startQueued_ = false;
            if (c->started_) continue;
            c->started_ = true;
            c->start();
        }
        // These keep their queued flag and go back to wait. Without the break, the loop would pick
        // them up again without end.
        if (!notYet.empty()) {
            startQueue_.insert(startQueue_.end(), notYet.begin(), notYet.end());
            break;
        }
    }
}

void Engine::queueDestroy(GameObject* object) {
    destroyQueue_.push_back(object);
}

void Engine::flushDestroys() {
    while (!destroyQueue_.empty()) {
        auto batch = std::move(destroyQueue_);
        destroyQueue_.clear();
        for (GameObject* o : batch) o->runDestroy();
        if (!destroyQueue_.empty()) { // onDestroy destroyed more; run theirs before freeing anything
            // The batch goes back in behind the new objects and is freed with them. So
            // runDestroy() can be called more than once on an object and has to cope with that.
            destroyQueue_.insert(destroyQueue_.end(), batch.begin(), batch.end());
            continue;
        }
        // Free only the top-most destroyed objects: their subtrees go with them.
        std::vector<GameObject*> tops;
        // If A and its child B are both queued, only A is kept here, as freeing A also frees B.
        // Freeing both would touch B after it is gone. An object queued twice is also kept once.
        for (GameObject* o : batch) {
            bool ancestorGoes = false;
            for (GameObject* p = o->parent(); p; p = p->parent())
                if (p->destroyed()) ancestorGoes = true;
            if (!ancestorGoes && std::find(tops.begin(), tops.end(), o) == tops.end()) tops.push_back(o);
        }
        for (GameObject* o : tops) {
            if (GameObject* parent = o->parent()) {
                auto& siblings = parent->children_;
                std::erase_if(siblings, [&](auto& p) { return p.get() == o; });
            } else {
                // The object is freed when this local goes out of scope.
                auto owned = detachRoot(*o);
            }
        }
    }
}

void Engine::forgetComponent(Component* component) {
    cancelOwned(component);
    for (auto& c : startQueue_)
        if (c == component) c = nullptr;
}

// ---- timers ----

TimerId Engine::addTimer(Component* owner, Micros delay, Micros interval, std::function<void()> action) {
    const TimerId id = nextTimerId_++;
    // A negative delay counts as 0. A timer added by another timer's action is not in the current
    // pass and runs in the next frame at the earliest.
    timers_.push_back(Timer{id, owner, now_ + std::max<Micros>(delay, 0), interval, std::move(action)});
    return id;
}

// Only marks the timer; runTimers() removes it later, so an action can cancel timers, its own
// included, without shifting the list.
void Engine::cancelTimer(TimerId id) {
    for (auto& t : timers_)
        if (t.id == id) t.cancelled = true;
}

void Engine::cancelTimersOf(Component* owner) {
    for (auto& t : timers_)
        if (t.owner == owner) t.cancelled = true;
}

void Engine::runTimers() {
    // Sorted by due time, then by id, so timers due at the same moment run in the order they were
    // added.
    std::vector<std::pair<Micros, TimerId>> due;
    for (auto& t : timers_)
        if (!t.cancelled && t.due <= now_) due.emplace_back(t.due, t.id);
    std::sort(due.begin(), due.end());
    for (const auto& entry : due) {
        const TimerId id = entry.second;
        // Looked up anew by id, because an earlier action may have grown the list and moved its
        // entries, or cancelled this timer.
        auto it = std::find_if(timers_.begin(), timers_.end(), [id](auto& t) { return t.id == id; });
        if (it == timers_.end() || it->cancelled) continue;
        std::function<void()> action = it->action; // the timer list may grow while it runs
        // The next time is counted from the due time, not from now, so delays do not add up: with
        // an interval of 25000, a run in the frame at 30000 is followed by one due at 50000. A
        // timer that fell behind catches up by one run a frame. This is done before the action,
        // after which the iterator may no longer be valid.
        if (it->interval > 0)
            it->due += it->interval;
        else
            it->cancelled = true;
        try {
            action();
        } catch (const std::exception& e) {
            log::error(std::string("Timer stopped by an error: ") + e.what());
        }
    }
    std::erase_if(timers_, [](auto& t) { return t.cancelled; });
}

std::size_t Engine::timerCount() const {
    return std::count_if(timers_.begin(), timers_.end(), [](auto& t) { return !t.cancelled; });
}

// ---- routines ----

void Engine::startRoutine(Component* owner, Routine routine) {
    // From here the engine owns the coroutine and has to destroy it.
    Routine::Handle h = routine.release();
    if (!h) return;
    routines_.push_back(std::make_unique<RoutineEntry>(RoutineEntry{nextRoutineId_++, owner, h}));
    // Entries are allocated one by one, so this pointer stays valid when the routine starts others
    // and the list grows.
    RoutineEntry* entry = routines_.back().get();
    // The routine runs up to its first wait inside this call, not in the next frame.
    resumeRoutine(*entry);
    purgeRoutines();
}

// Returns false once the routine has finished or was cancelled, with its coroutine destroyed.
// While the running flag is set, cancelRoutinesOf() only marks the entry, since a coroutine must
// not be destroyed while it executes.
bool Engine::resumeRoutine(RoutineEntry& entry) {
    entry.running = true;
    entry.handle.promise().wait = {};
    entry.handle.resume();
    entry.running = false;
    if (entry.cancelled || entry.handle.done()) {
        entry.handle.destroy();
        entry.handle = {};
        return false;
    }
    return true;
}

void Engine::runRoutines() {
    // Fixed beforehand, so routines started during this pass, which have already run to their
    // first wait, are not resumed again in it.
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
        RoutineEntry* entry = routines_[i].get();
        if (!entry->handle || entry->cancelled || entry->running) continue;
        const RoutineWait& wait = entry->handle.promise().wait;
        bool ready = true;
        switch (wait.kind) {
        case RoutineWait::Kind::None:
            break;
        case RoutineWait::Kind::Until:
            ready = now_ >= wait.until;
            break;
        case RoutineWait::Kind::NextFrame:
            ready = frame_ >= wait.frame;
            break;
        case RoutineWait::Kind::Condition:
            // An empty condition is never ready, so such a routine waits until it is cancelled.
            ready = wait.condition && wait.condition();
            break;
        }
        if (ready) resumeRoutine(*entry);
    }
    purgeRoutines();
}

void Engine::cancelRoutinesOf(Component* owner) {
    for (auto& r : routines_) {
        if (r->owner != owner || !r->handle) continue;
        r->cancelled = true;
        if (!r->running) { // a running routine is destroyed once it suspends
            r->handle.destroy();
            r->handle = {};
        }
    }
}

void Engine::cancelOwned(Component* owner) {
    cancelTimersOf(owner);
    cancelRoutinesOf(owner);
}

void Engine::purgeRoutines() {
    // A resumeRoutine() further up the call stack still uses its entry, so nothing is erased until
    // no routine is running; a later purge removes the rest.
    if (std::any_of(routines_.begin(), routines_.end(), [](auto& r) { return r->running; })) return;
    std::erase_if(routines_, [](auto& r) { return !r->handle; });
}

std::size_t Engine::routineCount() const {
    return std::count_if(routines_.begin(), routines_.end(), [](auto& r) { return r->handle && !r->cancelled; });
}

} // namespace talvine::engine
