#pragma once
// The messages a player's app sends to the game server, one value each, with its writer and its reader.
// The app writes them (online::MultiplayerController, the chat panel); the arena reads them
// (arena::RoomService routes them, arena::GameTable plays them). "CHAT" also comes back to every player.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/messages/MessageRecord.h"

namespace talvine::protocol::messages {

// {"TAG":"GAME_REQUEST", "DISPLAY_NAME":name, "PIC":avatar}: a missing text reads as empty.
struct GameRequest {
    std::string displayName;
    std::string pic;
    bool operator==(const GameRequest&) const = default;
};
// {"TAG":"Move", "VALUE":column}
struct Move {
    int column = 0;
    bool operator==(const Move&) const = default;
};
// {"TAG":"TURN_RECIEVED"}
struct TurnReceived {
    bool operator==(const TurnReceived&) const = default;
};
// {"TAG":"LEAVE_GAME"}
struct LeaveGame {
    bool operator==(const LeaveGame&) const = default;
};
// {"TAG":"MoveComplete", "GAME_OVER":"True"/"False", "WINNER":winner}
struct MoveComplete {
    bool gameOver = false;
    std::int64_t winner = 0;
    bool operator==(const MoveComplete&) const = default;
};
// {"TAG":"RESIGN"}: the sender gives up the game under way, during either player's turn.
struct Resign {
    bool operator==(const Resign&) const = default;
};
// {"TAG":"REMATCH", "ACCEPT":"True"/"False"}: the answer to the game server's "REMATCH_OFFER".
struct Rematch {
    bool accept = false;
    bool operator==(const Rematch&) const = default;
};
// {"TAG":"CHAT", "player":name, "message":line, "player_id":id}
struct Chat {
    std::string player;
    std::string message;
    std::int64_t playerId = 0;
    bool operator==(const Chat&) const = default;
};

using PlayerMessage = std::variant<GameRequest, Move, TurnReceived, LeaveGame, MoveComplete, Resign, Rematch, Chat>;

std::string write(const GameRequest& message);
std::string write(const Move& message);
std::string write(const TurnReceived& message);
std::string write(const LeaveGame& message);
std::string write(const MoveComplete& message);
std::string write(const Resign& message);
std::string write(const Rematch& message);
std::string write(const Chat& message);
std::string write(const PlayerMessage& message);

// The message of a tag a player sends (tags::SentByPlayer) whose fields read; empty otherwise. Integers
// (a column, a player's id) are read as 32-bit decimal text or numbers.
std::optional<PlayerMessage> readPlayerMessage(const TaggedRecord& record);
std::optional<PlayerMessage> readPlayerMessage(std::string_view text);

} // namespace talvine::protocol::messages
