#pragma once
// The app in this process for the fuzz targets of its reply readers: the real engine, scenes and services
// as main builds them (preferences in memory, no backend address, so no request leaves), with stand-ins
// for what must not reach the outside: the browser opens nothing and the room-service client connects
// nowhere. One per fuzz process, built on first use.
#include <string>

#include "platform/engine/Engine.h"

namespace talvine::fuzz {

class AppFixture {
public:
    static AppFixture& get();

    // The component of the active scene, loading `scene` first when another one is active.
    template <class T> T* component(const std::string& scene) {
        if (engine.activeSceneName() != scene) engine.loadSceneNow(scene);
        for (auto* root : engine.roots())
            if (auto* found = root->getComponentInChildren<T>()) return found;
        return nullptr;
    }
    // One frame: what the last input started (requests, scene changes, destroyed rows) is carried out.
    void frame();

    engine::Engine engine;

private:
    AppFixture();
};

} // namespace talvine::fuzz
