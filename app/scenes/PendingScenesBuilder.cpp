// Scenes whose screens are still to be built show the game's emblem and their name, so every
// registered scene can be loaded and looked at.
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace {
// Until accounts exist, the start screen and the lobby lead to the games that need no server.
struct GoOffline : engine::Component {
    void start() override { engine().loadScene("Offline"); }
};
} // namespace

void pendingScreen(engine::Scene& scene, const std::string& title, bool goOffline) {
    addAppWideObjects(scene);
    engine::GameObject& root = kit::canvas(scene);
    kit::picture(root, "Logo", "images/logo", {0, -260}, {512, 256});
    kit::label(root, "Title", "Talvine", {0, -60}, {640, 90}, 72, kit::palette::gold, true);
    kit::label(root, "Subtitle", title, {0, 30}, {640, 60}, 32);
    if (goOffline) root.addComponent<GoOffline>();
}

void buildShareEarn(engine::Scene& scene) {
    pendingScreen(scene, "Share and earn", false);
}

} // namespace talvine::scenes
