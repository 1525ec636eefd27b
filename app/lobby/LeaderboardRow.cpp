/*
 * Turns one leaderboard record into the texts, picture and colours of a row. fill reads and checks
 * the fields before it touches the widgets, and the panel discards the row if it throws.
 */
#include "lobby/LeaderboardRow.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "core/BackendReply.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::lobby {

namespace {
constexpr engine::Color kOwnRow = engine::Color::rgb(0xffe9a8);
constexpr engine::Color kGold = engine::Color::rgb(0xd99a00);
constexpr engine::Color kPlain = engine::Color::rgb(0x3a2a5c);
} // namespace

void LeaderboardRow::fill(const nlohmann::json& record, bool coins, int ownId) {
    const int place = core::reply::whole(record, "place");
    const int id = core::reply::whole(record, "user_id");
    const int value = core::reply::whole(record, "value");
    if (place < 1) throw std::invalid_argument("a place below 1");
    const std::string name = core::reply::text(record, "name");
    const std::string avatar = core::reply::text(record, "avatar");

    userId = id;
    if (Place) {
        Place->text = core::texts::leaderboard::place(place);
        // Places 1 to 3 are gold, from 4 on plain.
        Place->color = place <= 3 ? kGold : kPlain;
    }
    if (Avatar) Avatar->setSprite(core::GameManager::getInstance()->getUserImageOrDefault(avatar));
    if (Name) Name->text = name;
    if (Value) Value->text = std::to_string(value);
    if (Coin) Coin->setActive(coins);
    // Only the highlight is set here, with no plain colour to return to. That suits a row filled
    // once, as the panel does with a fresh copy per record.
    if (Look && id == ownId) Look->color = kOwnRow;
}

} // namespace talvine::lobby
