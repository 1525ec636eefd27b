/*
 * Converts between the player's message structs and their chat text. Writers pass their fields to
 * writeMessage; readers pick the struct by the record's tag and then convert its fields. A
 * required integer that does not parse rejects the message, whereas missing texts become empty and
 * missing flags false.
 */
#include "protocol/messages/PlayerMessage.h"

#include "protocol/messages/GameMessages.h"
#include "protocol/messages/MessageKeys.h"
#include "protocol/messages/MessageTags.h"

namespace talvine::protocol::messages {

namespace {

// Flags are compared with this exact text on reading, so a JSON true, kept as "true", counts as
// false.
constexpr std::string_view kTrue = "True";
constexpr std::string_view kFalse = "False";

} // namespace

std::string write(const GameRequest& m) {
    return writeMessage(tags::GameRequest, {{keys::DisplayName, m.displayName}, {keys::Pic, m.pic}});
}

std::string write(const Move& m) {
    // Fields only view their text. The temporary string lives until the full expression ends,
    // which covers the call; a stored Field would dangle.
    return writeMessage(tags::Move, {{keys::Value, std::to_string(m.column)}});
}

std::string write(const TurnReceived&) {
    return writeMessage(tags::TurnReceived, {});
}

std::string write(const LeaveGame&) {
    return writeMessage(tags::LeaveGame, {});
}

std::string write(const MoveComplete& m) {
    return writeMessage(tags::MoveComplete,
                        {{keys::GameOver, m.gameOver ? kTrue : kFalse}, {keys::Winner, std::to_string(m.winner)}});
}

std::string write(const Resign&) {
    return writeMessage(tags::Resign, {});
}

std::string write(const Rematch& m) {
    return writeMessage(tags::Rematch, {{keys::Accept, m.accept ? kTrue : kFalse}});
}

std::string write(const Chat& m) {
    return writeMessage(tags::Chat, {{keys::ChatPlayer, m.player},
                                     {keys::ChatMessage, m.message},
                                     {keys::ChatPlayerId, std::to_string(m.playerId)}});
}

std::string write(const PlayerMessage& message) {
    // Each alternative needs its own overload: without one, the value would convert back to
    // PlayerMessage and this function would call itself without end.
    return std::visit([](const auto& m) { return write(m); }, message);
}

std::optional<PlayerMessage> readPlayerMessage(const TaggedRecord& r) {
    if (r.is(tags::GameRequest)) return GameRequest{r.text(keys::DisplayName), r.text(keys::Pic)};
    if (r.is(tags::Move)) {
        if (auto column = r.integer(keys::Value)) return Move{*column};
        return std::nullopt;
    }
    if (r.is(tags::TurnReceived)) return TurnReceived{};
    if (r.is(tags::LeaveGame)) return LeaveGame{};
    if (r.is(tags::MoveComplete)) {
        // WINNER is required even when GAME_OVER is "False".
        if (auto winner = r.integer(keys::Winner)) return MoveComplete{r.text(keys::GameOver) == kTrue, *winner};
        return std::nullopt;
    }
    if (r.is(tags::Resign)) return Resign{};
    // Anything but "True" declines: an unreadable answer never starts a game.
    if (r.is(tags::Rematch)) return Rematch{r.text(keys::Accept) == kTrue};
    if (r.is(tags::Chat)) {
        // Only the id is checked here; an empty or overlong line still reads, and its length is a
        // matter for fitsChat.
        if (auto id = r.integer(keys::ChatPlayerId))
            return Chat{r.text(keys::ChatPlayer), r.text(keys::ChatMessage), *id};
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<PlayerMessage> readPlayerMessage(std::string_view text) {
    auto record = TaggedRecord::read(text);
    return record ? readPlayerMessage(*record) : std::nullopt;
}

} // namespace talvine::protocol::messages
