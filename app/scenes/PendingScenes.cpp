// Scenes whose screens are still to be built show the game's emblem and their name, so every
// registered scene can be loaded and looked at.
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace {
void emblemScreen(engine::Scene& scene, const std::string& title) {
    addAppWideObjects(scene);
    engine::GameObject& root = kit::canvas(scene);
    kit::picture(root, "Logo", "images/logo", {0, -260}, {512, 256});
    kit::label(root, "Title", "Talvine", {0, -60}, {640, 90}, 72, kit::palette::gold, true);
    kit::label(root, "Subtitle", title, {0, 30}, {640, 60}, 32);
}
} // namespace

// Until accounts exist, the start screen and the lobby lead to the games that need no server.
struct GoOffline : engine::Component {
    void start() override { engine().loadScene("Offline"); }
};

void buildRegister(engine::Scene& scene) {
    emblemScreen(scene, "Welcome");
    scene.roots().back()->addComponent<GoOffline>();
}
void buildLobby(engine::Scene& scene) {
    emblemScreen(scene, "Lobby");
    scene.roots().back()->addComponent<GoOffline>();
}
void buildShareEarn(engine::Scene& scene) { emblemScreen(scene, "Share and earn"); }
void buildMaintenance(engine::Scene& scene) { emblemScreen(scene, "Maintenance"); }
void buildNewGameVersion(engine::Scene& scene) { emblemScreen(scene, "New version"); }
void buildLobiScene(engine::Scene& scene) { emblemScreen(scene, "Lobby"); }

} // namespace talvine::scenes
