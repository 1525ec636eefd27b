#pragma once
// One row of the leaderboard: place, picture, name and the board's value (coins on the week's board);
// the player's own row stands out.

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"

namespace talvine::ui {
class Image;
class Text;
} // namespace talvine::ui

namespace talvine::lobby {

class LeaderboardRow : public engine::Component {
public:
    ui::Text* Place = nullptr;
    ui::Image* Avatar = nullptr;
    ui::Text* Name = nullptr;
    ui::Text* Value = nullptr;
    engine::GameObject* Coin = nullptr; // beside the value on the week's board
    ui::Image* Look = nullptr;          // the row's card

    int userId = 0;

    // Reads the whole record first: one that cannot be read throws std::invalid_argument (or a JSON
    // error) with nothing shown.
    void fill(const nlohmann::json& record, bool coins, int ownId);
};

} // namespace talvine::lobby
