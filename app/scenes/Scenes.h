#pragma once
// Every scene of the app, registered by name in build order ("Register" first, index 0).
#include <string>

#include "platform/engine/Engine.h"

namespace talvine::scenes {

void registerAll(engine::Engine& engine);

// The app-wide single objects (app state, and the services later screens add). Every scene that
// can be the first one carries them; copies arriving with later scenes destroy themselves.
void addAppWideObjects(engine::Scene& scene);
// The multiplayer controller with its connection indicator and pop-up (part of the app-wide objects).
void addMultiplayerController(engine::Scene& scene);
// The message box, the music player and the other shared panels (part of the app-wide objects).
void addSharedPanels(engine::Scene& scene);
// The video advert manager the lobby shows its adverts through (part of the app-wide objects).
void addVideoAdverts(engine::Scene& scene);

// Scene builders.
void buildRegister(engine::Scene& scene);
void buildLobby(engine::Scene& scene);
void buildBoard(engine::Scene& scene);
void buildOffline(engine::Scene& scene);
void buildShareEarn(engine::Scene& scene);
void buildMaintenance(engine::Scene& scene);
void buildNewGameVersion(engine::Scene& scene);
void buildLobiScene(engine::Scene& scene);
void buildShowcase(engine::Scene& scene); // every widget on one screen (development aid)

// Panels other screens hold: the password change panel (hidden when built) under parent.
engine::GameObject& buildChangePasswordPanel(engine::GameObject& parent);

} // namespace talvine::scenes
