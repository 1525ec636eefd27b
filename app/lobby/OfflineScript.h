#pragma once
// The fallback screen without a backend: a stand-by user and the two games that need no server.
#include "platform/engine/Component.h"

namespace talvine::lobby {

class OfflineScript : public engine::Component {
public:
    void LoadGameOffline();          // practice against the computer
    void LoadGameOfflineTwoPlayer(); // two players on one device

    void start() override;
};

// Seats for the two offline games (the lobby launches them the same way).
void prepareComputerGame();
void prepareTwoPlayerGame();

} // namespace talvine::lobby
