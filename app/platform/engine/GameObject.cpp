/*
 * Runs a tree node's life: showing, hiding, re-parenting, lookup and two-step destruction. Whether
 * a node is shown is worked out from its own flags and its ancestors', so setActive and setParent
 * compare the answer before and after a change and call activate or deactivate when it flips.
 * Those walk the subtree parent first, with flags on each component so that awake runs once and
 * onEnable pairs with onDisable. Destruction marks and queues the object, and runDestroy makes the
 * final callbacks before the memory goes.
 */
#include "platform/engine/GameObject.h"

#include <algorithm>

#include "platform/engine/Engine.h"

namespace talvine::engine {

GameObject::GameObject(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

GameObject::~GameObject() {
    // Children go first so a component never outlives the object tree it looks at.
    children_.clear();
    // Every component is unhooked before the first one is freed. No onDisable or onDestroy runs
    // here; those belong to runDestroy.
    for (auto& c : components_) {
        engine_->forgetComponent(c.get());
        c->releaseAll();
    }
    components_.clear();
}

bool GameObject::parentsActive() const {
    for (const GameObject* p = parent_; p; p = p->parent_)
        if (!p->activeSelf_ || p->destroyed_) return false;
    return true;
}

bool GameObject::activeInHierarchy() const {
    return !destroyed_ && activeSelf_ && parentsActive();
}

bool GameObject::persistent() const {
    const GameObject* root = this;
    while (root->parent_) root = root->parent_;
    return root->persistent_;
}

void GameObject::setActive(bool active) {
    // Under a hidden parent the flag is still stored, but was and now are both false, so no
    // callback runs until activate() reaches this object from above.
    if (active == activeSelf_ || destroyed_) return;
    const bool was = activeInHierarchy();
    activeSelf_ = active;
    const bool now = activeInHierarchy();
    if (engine_->constructing()) return; // shown when the construction closes
    if (!was && now)
        activate();
    else if (was && !now)
        deactivate();
}

void GameObject::activate() {
    // Indexing with a fresh size() each time keeps the walk valid when a callback adds components
    // and the vector reallocates.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        if (destroyed_ || !activeInHierarchy()) return;
        Component* c = components_[i].get();
        if (!c->awoken_) {
            // Set before the call, so a nested activation from inside awake cannot run it twice.
            c->awoken_ = true;
            c->awake();
            // awake may have hidden or destroyed this object, and then onEnable must not follow.
            if (destroyed_ || !activeInHierarchy()) return;
        }
        if (!c->enabledCalled_) {
            c->enabledCalled_ = true;
            c->onEnable();
            if (!c->started_) engine_->queueStart(c);
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        if (destroyed_ || !activeInHierarchy()) return;
        GameObject* child = children_[i].get();
        if (child->activeSelf_ && !child->destroyed_) child->activate();
    }
}

void GameObject::deactivate() {
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            // Timers and routines stop before onDisable, while what releaseHidden lets go of is
            // still held during it.
            engine_->cancelOwned(c);
            c->onDisable();
            c->releaseHidden();
        }
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        GameObject* child = children_[i].get();
        if (child->activeSelf_) child->deactivate();
    }
}

void GameObject::attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->object_ = this;
    components_.push_back(std::move(component));
    // A component added while hidden or under construction stays unawoken; activate() picks it up
    // later.
    if (engine_->constructing() || !activeInHierarchy()) return;
    c->awoken_ = true;
    c->awake();
    if (!activeInHierarchy()) return;
    c->enabledCalled_ = true;
    c->onEnable();
    if (!c->started_) engine_->queueStart(c);
}

GameObject& GameObject::addChild(std::string name) {
    auto child = std::make_unique<GameObject>(*engine_, std::move(name));
    child->parent_ = this;
    GameObject& ref = *child;
    children_.push_back(std::move(child));
    return ref;
}

void GameObject::setParent(GameObject& newParent) {
    if (&newParent == parent_ || &newParent == this) return;
    std::unique_ptr<GameObject> self;
    // self keeps the object alive between leaving one owning list and joining the next.
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& p) { return p.get() == this; });
        if (it == siblings.end()) return;
        self = std::move(*it);
        siblings.erase(it);
    } else {
        self = engine_->detachRoot(*this);
        if (!self) return;
        persistent_ = false;
    }
    // Must be read before parent_ changes, as it depends on the old ancestors.
    const bool was = activeInHierarchy();
    parent_ = &newParent;
    newParent.children_.push_back(std::move(self));
    const bool now = activeInHierarchy();
    if (engine_->constructing()) return;
    if (!was && now)
        activate();
    else if (was && !now)
        deactivate();
}

// For "a/b" the first pass matches "a" and leaves "b"; the second finds no slash and takes the
// rest. An empty path returns this object, and among siblings of equal name the first one wins.
GameObject* GameObject::find(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const auto& ch : node->children_)
            if (!ch->destroyed_ && ch->name_ == part) {
                next = ch.get();
                break;
            }
        if (!next) return nullptr;
        node = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(node);
}

std::string GameObject::path() const {
    return parent_ ? parent_->path() + "/" + name_ : name_;
}

Affine GameObject::worldTransform() const {
    const Affine local = localTransform();
    return parent_ ? parent_->worldTransform() * local : local;
}

void GameObject::destroy() {
    if (destroyed_) return;
    destroyed_ = true;
    engine_->queueDestroy(this);
}

void GameObject::destroyImmediate() {
    // After a plain destroy() the object is already queued, so the callbacks just run early
    // without queueing it twice.
    if (destroyed_ && destroyRan_) return;
    if (!destroyed_) {
        destroyed_ = true;
        engine_->queueDestroy(this);
    }
    runDestroy();
}

void GameObject::destroyChildren() {
    for (auto& ch : children_) ch->destroy();
}

void GameObject::runDestroy() {
    if (destroyRan_) return;
    // Set first, so a destroy call made from onDisable or onDestroy does not re-enter.
    destroyRan_ = true;
    destroyed_ = true;
    for (std::size_t i = 0; i < components_.size(); ++i) {
        Component* c = components_[i].get();
        engine_->forgetComponent(c);
        if (c->enabledCalled_) {
            c->enabledCalled_ = false;
            c->onDisable();
        }
        c->releaseAll(); // what it waited for is dropped before onDestroy
        // A component that was never shown gets no onDestroy, matching the awake it never had.
        if (c->awoken_) c->onDestroy();
    }
    for (std::size_t i = 0; i < children_.size(); ++i) {
        children_[i]->destroyed_ = true;
        children_[i]->runDestroy();
    }
}

GameObject& instantiate(const Template& prefab, GameObject& parent, std::string name) {
    Engine& engine = parent.engine();
    // Opened before the child exists, so components added by prefab wait. Closing it on return
    // shows the tree, unless an outer construction is still open.
    Engine::Construction construction(engine);
    GameObject& root = parent.addChild(std::move(name));
    prefab(root);
    construction.activateLater(root);
    return root;
}

} // namespace talvine::engine
