#pragma once
// The coins of a stake game, in two lines of the result panel: what was won or lost, from the game
// server's word that the backend has settled the stakes ("STAKE_SETTLED"), and the balance after it, from
// the user's record fetched again once that word came. Each line says so while it is still to come. When
// the backend rated the game, a third line gives the user's new rating and its change.
#include <string>

#include "platform/engine/Component.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::ui {
class Text;
} // namespace talvine::ui

namespace talvine::board {

class StakeSettlement : public engine::Component {
public:
    ui::Text* Outcome = nullptr; // the coins won or lost
    ui::Text* Balance = nullptr; // the coins after them
    ui::Text* Rating = nullptr;  // the rating after the game, when the game server tells it

    void onGameOver();
    void onServerMessage(std::string sender, const protocol::messages::ServerMessage& message);
    void onUserVerificationDone(std::string message, bool status);

    void onEnable() override;

private:
    void show(const std::string& outcome, const std::string& balance);
    bool settled_ = false;
    bool fetching_ = false;
};

} // namespace talvine::board
