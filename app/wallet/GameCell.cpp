#include "wallet/GameCell.h"

#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "core/BackendReply.h"
#include "core/Texts.h"
#include "wallet/RecordRow.h"

namespace talvine::wallet {

namespace {
// "player" holds the game's players as JSON in a text; the last one who is not the user is the
// opponent.
std::string opponentOf(const nlohmann::json& record, int userId) {
    const auto it = record.find("player");
    if (it == record.end()) throw std::invalid_argument("no players");
    const nlohmann::json players =
        it->is_string() ? nlohmann::json::parse(it->get<std::string>(), nullptr, false) : *it;
    if (!players.is_array()) throw std::invalid_argument("players are not a list");
    std::string opponent;
    for (const auto& entry : players)
        if (core::reply::whole(entry, "PLAYER") != userId) opponent = core::reply::text(entry, "NAME");
    return core::texts::history::versus(opponent);
}
} // namespace

void GameCell::UpdateCell(const nlohmann::json& record, int userId) {
    using core::reply::text;
    if (!record.is_object()) throw std::invalid_argument("not a record");
    const std::string opponent = opponentOf(record, userId);
    const bool won = text(record, "winner_player") == std::to_string(userId);
    // Not part of every backend's record: "result" tells a draw or an abandoned game, whose stakes
    // went back, from a lost one.
    const std::string result = text(record, "result");
    std::string status = core::texts::history::Lost;
    engine::Color color = colour::bad;
    if (won) {
        status = core::texts::history::Won;
        color = colour::good;
    } else if (result == "draw" || result == "abandoned") {
        status = result == "draw" ? core::texts::history::Draw : core::texts::history::Abandoned;
        color = colour::neutral;
    }
    const std::string price = text(record, won ? "winning_amount" : "join_fee");
    const std::string room = text(record, "room_id"), date = text(record, "date");
    if (GameID) GameID->text = core::texts::history::table(room);
    if (Price) Price->text = price;
    if (Status) {
        Status->text = status;
        Status->color = color;
    }
    if (Date) Date->text = date;
    if (Opponent) Opponent->text = opponent;
}

} // namespace talvine::wallet
