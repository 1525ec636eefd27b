#pragma once
// The messages the game server sends to the players of a room, one value each, with its writer and its
// reader. The arena writes them (arena::GameTable); the app reads each text once, in
// online::MultiplayerController, and raises the value on the hub (core::BoardDelegate::onServerMessage).
//
// Readers act on a message field by field and stop at the first that does not read, keeping what they
// did before it; so the two messages with lists ("ROOM_INFO", "WINNER_PLAYER") are read entry by entry,
// and a failure part way gives the entries before it with `complete` false. Any other message either
// reads whole or not at all, but for the optional ratings of "STAKE_SETTLED", whose unreadable entries are
// left out.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "protocol/messages/MessageRecord.h"
#include "protocol/messages/PlayerMessage.h"

namespace talvine::protocol::messages {

// Why a game ended, in "REASON" of "WINNER_PLAYER" and "DRAW_GAME". Absent (or a value a reader does not
// know) is Played, so a reader that does not know the field reads those messages as before.
enum class EndReason {
    Played,    // four in a row, or a full board
    Left,      // the player who lost left the game or the room, or their link was not back in time
    OutOfTime, // the player who lost ran out of time twice in a row
    Stopped,   // the game was stopped before its end (the arena stopping): a draw, the stakes returned
    Resigned,  // the player who lost resigned
};

// Why an offered rematch did not come about, in "REASON" of "REMATCH_CLOSED".
enum class RematchEnd {
    Declined, // PLAYER declined it
    Left,     // PLAYER left the room (or their link was not back in time)
    TimedOut, // not both accepted in time
    NoCoins,  // PLAYER cannot pay the stake again (0: neither can)
    Failed,   // the new game could not start (the backend not reached), or a reason this reader does not know
};

struct RoomPlayer {
    std::int64_t playerId = 0;
    std::string displayName; // a missing text reads as empty
    std::string pic;
    bool operator==(const RoomPlayer&) const = default;
};
// {"ROOM_DATA":[{"DISPLAY_NAME":name,"PIC":avatar,"PLAYER_ID":id},...],"TAG":"ROOM_INFO"}: the players
// who asked for the game, in order.
struct RoomInfo {
    std::vector<RoomPlayer> players;
    bool complete = true; // false: the entry after the last one here did not read
    bool operator==(const RoomInfo&) const = default;
};
// {"TAG":"START_DEAL"}
struct StartDeal {
    bool operator==(const StartDeal&) const = default;
};
// {"TAG":"TURN", "PLAYER":id}
struct Turn {
    std::int64_t player = 0;
    bool operator==(const Turn&) const = default;
};
// {"TAG":"TIME_VALUE", "VALUE":seconds}: the turn's seconds left.
struct TimeValue {
    float seconds = 0;
    bool operator==(const TimeValue&) const = default;
};
// {"TAG":"MOVE_DONE", "VALUE":column, "PLAYER":id}
struct MoveDone {
    int column = 0;
    std::int64_t player = 0;
    bool operator==(const MoveDone&) const = default;
};
// A cell of a winning line, its row counted from the top of the board.
struct Cell {
    int row = 0;
    int column = 0;
    bool operator==(const Cell&) const = default;
};
// {"CELL":[{"column":c,"row":r},...],"PLAYER":id,"REASON":reason,"TAG":"WINNER_PLAYER"}: no cells when the
// game was not won by a line; no "REASON" when it was played to its end.
struct WinnerPlayer {
    std::vector<Cell> cells;
    std::int64_t player = 0;
    EndReason reason = EndReason::Played;
    bool complete = true; // false: a cell, or "PLAYER" after them, did not read (player is then 0)
    bool operator==(const WinnerPlayer&) const = default;
};
// {"TAG":"DRAW_GAME"} or {"TAG":"DRAW_GAME", "REASON":reason}
struct DrawGame {
    EndReason reason = EndReason::Played;
    bool operator==(const DrawGame&) const = default;
};

// A player's rating after a rated game, and by how much the game changed it.
struct PlayerRating {
    std::int64_t player = 0;
    int rating = 0;
    int change = 0;
    bool operator==(const PlayerRating&) const = default;
};
// {"TAG":"STAKE_SETTLED", "STAKE":stake, "WINNER":id, "PRIZE":coins}: after the end of a game, once the
// backend has settled its stakes: the winner was paid PRIZE coins; with no winner (0: a draw, or a game
// that did not finish) every stake went back. When the backend rated the game, also
// "RATINGS":[{"CHANGE":c,"PLAYER_ID":id,"RATING":r},...] (then written as a JSON document, keys in order).
struct StakeSettled {
    int stake = 0;
    std::int64_t winner = 0;
    int prize = 0;
    std::vector<PlayerRating> ratings;
    bool operator==(const StakeSettled&) const = default;
};

// {"TAG":"MATCH_FOUND", "ROOM":id}: to a player waiting alone at a stake table, whose band of ratings now
// takes in a player waiting in the room named: a seat there is kept for them for a few seconds, to join
// by its id (leaving their own room).
struct MatchFound {
    std::string room;
    bool operator==(const MatchFound&) const = default;
};
// {"TAG":"REMATCH_OFFER", "SECONDS":s}: after a game that was won or drawn (not left or stopped), both may
// ask for another at the same stake within s seconds ("REMATCH").
struct RematchOffer {
    int seconds = 0;
    bool operator==(const RematchOffer&) const = default;
};
// {"TAG":"REMATCH_ACCEPTED", "PLAYER":id}: that player wants the rematch.
struct RematchAccepted {
    std::int64_t player = 0;
    bool operator==(const RematchAccepted&) const = default;
};
// {"TAG":"REMATCH_CLOSED", "REASON":reason, "PLAYER":id}: no rematch; PLAYER is who caused it (0: nobody).
struct RematchClosed {
    RematchEnd reason = RematchEnd::Failed;
    std::int64_t player = 0;
    bool operator==(const RematchClosed&) const = default;
};

using ServerMessage = std::variant<RoomInfo, StartDeal, Turn, TimeValue, MoveDone, WinnerPlayer, DrawGame, StakeSettled,
                                   MatchFound, RematchOffer, RematchAccepted, RematchClosed, Chat>;

std::string write(const RoomInfo& message);
std::string write(const StartDeal& message);
std::string write(const Turn& message);
std::string write(const TimeValue& message);
std::string write(const MoveDone& message);
std::string write(const WinnerPlayer& message);
std::string write(const DrawGame& message);
std::string write(const StakeSettled& message);
std::string write(const MatchFound& message);
std::string write(const RematchOffer& message);
std::string write(const RematchAccepted& message);
std::string write(const RematchClosed& message);
std::string write(const ServerMessage& message);

// The message of a tag the game server sends (or "CHAT"); empty when it is another tag or what it holds
// does not read (a list message whose list is missing included). Integers are read as 32-bit decimal text
// or numbers, the seconds of "TIME_VALUE" as a finite 32-bit float.
std::optional<ServerMessage> readServerMessage(const TaggedRecord& record);
std::optional<ServerMessage> readServerMessage(std::string_view text);

} // namespace talvine::protocol::messages
