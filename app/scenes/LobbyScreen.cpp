// The lobby.
#include "scenes/Scenes.h"

namespace talvine::scenes {

void buildLobby(engine::Scene& scene) { pendingScreen(scene, "Lobby", true); }

} // namespace talvine::scenes
