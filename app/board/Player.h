#pragma once
// One seat: the participant's avatar, name, token colour and turn marker.
#include <string>

#include "core/UserController.h"
#include "platform/engine/Component.h"

namespace talvine::ui {
class Image;
class Text;
} // namespace talvine::ui

namespace talvine::board {

class Player : public engine::Component {
public:
    ui::Image* Avatar = nullptr;
    ui::Text* Name = nullptr;
    ui::Image* TokenHolder = nullptr;
    ui::Image* TurnHolder = nullptr;

    // The seat shows the user's picture and token under the name the seat goes by (MatchState::seatName).
    void initPlayer(const core::UserController& user, const std::string& name);
    void StartTurn();
    void StopTurn();

    void start() override; // takes the children "Avatar", "Text", "Token" and "TurnHolder"

private:
    void findParts();
};

} // namespace talvine::board
