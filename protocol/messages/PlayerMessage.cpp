#include "protocol/messages/PlayerMessage.h"

#include "protocol/messages/GameMessages.h"
#include "protocol/messages/MessageTags.h"

namespace talvine::protocol::messages {

namespace {

namespace key {
constexpr std::string_view DisplayName = "DISPLAY_NAME";
constexpr std::string_view Pic = "PIC";
constexpr std::string_view Value = "VALUE";
constexpr std::string_view GameOver = "GAME_OVER";
constexpr std::string_view Winner = "WINNER";
constexpr std::string_view Player = "player";
constexpr std::string_view Message = "message";
constexpr std::string_view PlayerId = "player_id";
} // namespace key

constexpr std::string_view kTrue = "True";
constexpr std::string_view kFalse = "False";

} // namespace

std::string write(const GameRequest& m) {
    return writeMessage(tags::GameRequest, {{key::DisplayName, m.displayName}, {key::Pic, m.pic}});
}

std::string write(const Move& m) {
    return writeMessage(tags::Move, {{key::Value, std::to_string(m.column)}});
}

std::string write(const TurnReceived&) {
    return writeMessage(tags::TurnReceived, {});
}

std::string write(const LeaveGame&) {
    return writeMessage(tags::LeaveGame, {});
}

std::string write(const MoveComplete& m) {
    return writeMessage(tags::MoveComplete,
                        {{key::GameOver, m.gameOver ? kTrue : kFalse}, {key::Winner, std::to_string(m.winner)}});
}

std::string write(const Chat& m) {
    return writeMessage(
        tags::Chat, {{key::Player, m.player}, {key::Message, m.message}, {key::PlayerId, std::to_string(m.playerId)}});
}

std::string write(const PlayerMessage& message) {
    return std::visit([](const auto& m) { return write(m); }, message);
}

std::optional<PlayerMessage> readPlayerMessage(const TaggedRecord& r) {
    if (r.is(tags::GameRequest)) return GameRequest{r.text(key::DisplayName), r.text(key::Pic)};
    if (r.is(tags::Move)) {
        if (auto column = r.integer(key::Value)) return Move{*column};
        return std::nullopt;
    }
    if (r.is(tags::TurnReceived)) return TurnReceived{};
    if (r.is(tags::LeaveGame)) return LeaveGame{};
    if (r.is(tags::MoveComplete)) {
        if (auto winner = r.integer(key::Winner)) return MoveComplete{r.text(key::GameOver) == kTrue, *winner};
        return std::nullopt;
    }
    if (r.is(tags::Chat)) {
        if (auto id = r.integer(key::PlayerId)) return Chat{r.text(key::Player), r.text(key::Message), *id};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<PlayerMessage> readPlayerMessage(std::string_view text) {
    auto record = TaggedRecord::read(text);
    return record ? readPlayerMessage(*record) : std::nullopt;
}

} // namespace talvine::protocol::messages
