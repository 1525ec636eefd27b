/*
 * Gives the engine a name and a build function for each scene, and puts together the objects
 * shared by the whole app. Other code changes scene by these names, as in loadScene("Lobby"), so a
 * renamed scene must be renamed in those calls too. The builders call addAppWideObjects before
 * adding their own widgets.
 */
#include "scenes/Scenes.h"

#include "account/WebRequestManager.h"
#include "core/GameManager.h"

namespace talvine::scenes {

void registerAll(engine::Engine& engine) {
    engine.registerScene("Register", buildRegister);
    engine.registerScene("Lobby", buildLobby);
    engine.registerScene("Board", buildBoard);
    engine.registerScene("Offline", buildOffline);
    engine.registerScene("ShareEarn", buildShareEarn);
    engine.registerScene("MaintainaceScene", buildMaintenance);
    engine.registerScene("NewGameVersion", buildNewGameVersion);
    engine.registerScene("LobiScene", buildLobiScene);
    engine.registerScene("Showcase", buildShowcase);
}

void addAppWideObjects(engine::Scene& scene) {
    // The request channel comes first: the app state reports the app's opening when it is made.
    scene.createRoot("WebRequestManager").addComponent<account::WebRequestManager>();
    scene.createRoot("GameManager").addComponent<core::GameManager>();
    addMultiplayerController(scene);
    addSharedPanels(scene);
    addVideoAdverts(scene);
}

} // namespace talvine::scenes
