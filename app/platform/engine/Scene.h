/*
 * Keeps one scene's name, build index and root objects together; a SceneBuilder is handed the
 * Scene and can fill it through createRoot.
 */
#pragma once
// A loaded scene: its root objects. Scenes are built by registered builder functions.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/GameObject.h"

namespace talvine::engine {

class Scene {
public:
    Scene(Engine& engine, std::string name, int buildIndex)
        : engine_(&engine), name_(std::move(name)), buildIndex_(buildIndex) {}
    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    GameObject& createRoot(std::string name);
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }

private:
    friend class Engine;
    friend class GameObject;
    Engine* engine_;
    std::string name_;
    int buildIndex_;
    // Owns the roots: growing the vector moves pointers only, so references to the objects
    // themselves stay valid.
    std::vector<std::unique_ptr<GameObject>> roots_;
};

using SceneBuilder = std::function<void(Scene&)>;

} // namespace talvine::engine
