#pragma once
// A node of the scene tree: name, tag, shown flag, transform, components and children.
// An object is visible (shown in the hierarchy) only when it and all its parents are shown.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace talvine::engine {

class Scene;

class GameObject {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject();
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    // Shown flags. Changing them runs onEnable / onDisable on this subtree as needed.
    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const;
    void setActive(bool active);

    // Transform, relative to the parent's centre, in design units (y down). size is the widget's box.
    Vec2 position;
    Vec2 size{100, 100};
    Vec2 scale{1, 1};
    float rotation = 0; // degrees, clockwise on screen
    Affine worldTransform() const;
    Affine localTransform() const { return Affine::make(position, scale, rotation); }

    // Tree.
    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    GameObject& addChild(std::string name); // created shown; awake/onEnable run as components are added
    void setParent(GameObject& newParent);  // keeps local position, scale and rotation
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t index) const { return index < children_.size() ? children_[index].get() : nullptr; }
    // A descendant by name ("a") or path ("a/b/c"), shown or not; destroyed objects are skipped.
    GameObject* find(std::string_view path) const;
    std::string path() const; // names from the scene root joined by "/"

    // Components.
    template <class T, class... Args> T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    template <class T> T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (const auto& ch : children_)
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Destruction: at the end of the frame (destroy) or right now for the engine's purposes
    // (destroyImmediate: hidden, onDestroy run, gone from every search; memory freed at frame end).
    void destroy();
    void destroyImmediate();
    bool destroyed() const { return destroyed_; }
    void destroyChildren(); // deferred, as destroy()

    Engine& engine() const { return *engine_; }
    bool persistent() const; // survives scene changes

private:
    friend class Engine;
    void attach(std::unique_ptr<Component> component);
    void activate(); // this subtree became shown
    void deactivate();
    void runDestroy(); // onDisable/onDestroy for the subtree, once
    bool parentsActive() const;

    Engine* engine_;
    std::string name_;
    std::string tag_;
    bool activeSelf_ = true;
    bool destroyed_ = false;
    bool destroyRan_ = false;
    bool persistent_ = false;
    GameObject* parent_ = nullptr;
    std::vector<std::unique_ptr<GameObject>> children_;
    std::vector<std::unique_ptr<Component>> components_;
};

// A template is a prefab builder: cloning it builds a fresh object tree under a parent.
using Template = std::function<void(GameObject& root)>;
GameObject& instantiate(const Template& prefab, GameObject& parent, std::string name);

} // namespace talvine::engine
