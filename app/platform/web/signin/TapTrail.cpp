/*
 * Remembers which objects were tapped in one scene and can make those taps again after the page
 * has come back. noteTap hit-tests a point and record appends the path of the object found;
 * tapTrail gives the list out as JSON. replayTrail checks such JSON and hands its paths to a
 * TrailReplay component, which makes at most one tap per update. Replayed taps pass through record
 * as well, so the trail builds up again as it is replayed.
 */
#include "platform/web/signin/TapTrail.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/ui/Input.h"

namespace talvine::signin {

namespace {
constexpr std::size_t kLongest = 8;
constexpr std::size_t kLongestPath = 512;
constexpr double kGiveUpSeconds = 10;

struct Trail {
    std::string scene;
    std::vector<std::string> taps;
};
Trail& trail() {
    static Trail t;
    return t;
}
// Not reset once endReplay has set it: a TrailReplay added later destroys itself at its first
// update.
bool replayEnded = false;

void record(const engine::Engine& engine, std::string path) {
    Trail& t = trail();
    if (t.scene != engine.activeSceneName()) t = {engine.activeSceneName(), {}};
    t.taps.push_back(std::move(path));
    if (t.taps.size() > kLongest) t.taps.erase(t.taps.begin());
}

class TrailReplay final : public engine::Component {
public:
    TrailReplay(std::string scene, std::vector<std::string> taps) : scene_(std::move(scene)), taps_(std::move(taps)) {}

    void update() override {
        waited_ += engine().deltaTime();
        // The ten seconds cover the whole replay, waiting for the scene included; they do not
        // start again with each tap.
        if (replayEnded || next_ >= taps_.size() || waited_ > kGiveUpSeconds) return gameObject().destroy();
        if (engine().activeSceneName() != scene_) return;
        engine::GameObject* object = engine().findByPath(taps_[next_]);
        if (!object || !object->activeInHierarchy()) return;
        std::string error;
        if (!ui::tapObject(engine(), *object, error)) return; // covered or not tappable yet: next frame
        record(engine(), taps_[next_++]); // the trail goes on from here, should the player leave again
    }

private:
    std::string scene_;
    std::vector<std::string> taps_;
    std::size_t next_ = 0;
    double waited_ = 0;
};
} // namespace

void noteTap(engine::Engine& engine, engine::Vec2 point) {
    if (engine::GameObject* hit = ui::hitTest(engine, point)) record(engine, hit->path());
}

nlohmann::json tapTrail() {
    return {{"scene", trail().scene}, {"taps", trail().taps}};
}

void replayTrail(engine::Engine& engine, const nlohmann::json& trail) {
    if (!trail.is_object() || !trail.contains("scene") || !trail["scene"].is_string() || !trail.contains("taps") ||
        !trail["taps"].is_array())
        return;
    std::vector<std::string> taps;
    // Entries that are not strings or are too long are skipped. The first eight usable ones are
    // kept, while record keeps the latest eight.
    for (const auto& tap : trail["taps"])
        if (tap.is_string() && tap.get_ref<const std::string&>().size() <= kLongestPath && taps.size() < kLongest)
            taps.push_back(tap.get<std::string>());
    if (taps.empty()) return;
    engine.createPersistent("SignInReturn")
        .addComponent<TrailReplay>(trail["scene"].get<std::string>(), std::move(taps));
}

void endReplay() {
    replayEnded = true;
}

} // namespace talvine::signin
