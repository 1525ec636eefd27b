#pragma once
// One row of the games tab, titled by its date and what the game paid or cost: the opponent, the
// table under it, won or lost.
#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Component.h"
#include "platform/ui/Text.h"

namespace talvine::wallet {

class GameCell : public engine::Component {
public:
    ui::Text* GameID = nullptr;
    ui::Text* Price = nullptr;
    ui::Text* Status = nullptr;
    ui::Text* Date = nullptr;
    ui::Text* Opponent = nullptr;

    // Fills the row from a "GAME_HISTORY" record as user `userId` sees it. Won ("winner_player" is
    // the user): Won and the winning amount; otherwise Lost and the join fee, or Draw / Abandoned
    // when the record says the stakes went back. Throws std::invalid_argument (touching
    // no text) for a record whose players cannot be read.
    void UpdateCell(const nlohmann::json& record, int userId);
};

} // namespace talvine::wallet
