#pragma once
// The game server of one room: it runs the room's four-in-a-row match between two players and is the
// only judge of it. Players talk to it by room chat (the messages of protocol/messages).
//
// Course: each player's "GAME_REQUEST" -> "ROOM_INFO" with the players who asked; with two, both stakes
// are taken through the backend, then "START_DEAL", and after the boards have opened the first "TURN"
// (who moves first is drawn at random). Each turn: "TURN", "TIME_VALUE" once a second from the turn's
// length down to 0, one "Move" accepted from the turn player (a legal column, once), "MOVE_DONE" to both,
// then the next "TURN" or "WINNER_PLAYER" (the four cells, rows from the top) or "DRAW_GAME". A game that
// ends otherwise says why in the end message's "REASON" (protocol::messages::EndReason). Once the backend
// has settled the stakes, "STAKE_SETTLED" says what the winner was paid, so the players' apps can show the
// coins and the balances after it.
//
// Policies:
// - A turn that runs out: the server drops a token for the absent player in the free column nearest the
//   middle; a player whose turn runs out twice in a row loses ("WINNER_PLAYER" for the other, no cells,
//   OutOfTime).
// - While the turn player's link is down the turn's time stands still, for at most the recovery
//   allowance in all per player and game; after that it runs on.
// - "LEAVE_GAME", leaving the room, or a link not back within the recovery allowance: during a game the
//   other player wins (Left); before it the player only leaves (the room service closes a private room
//   whose creator left, and a room left empty).
// - A player who cannot pay: both are told (room closed, with the reason), no game.
// - The arena stopping: every game in progress ends as abandoned ("DRAW_GAME", Stopped; stakes returned).
// - "RESIGN" from either player while the game runs: the other wins at once (Resigned).
//
// Rematch: once a game won or drawn (not left or stopped) is settled and both players are still in the
// room, both get "REMATCH_OFFER"; each answers "REMATCH" (accept or decline), an acceptance is told to the
// room ("REMATCH_ACCEPTED"). Both accepting within the rematch time starts a new game in the same room at
// the same stake (a new game id, the stakes taken again), the player who moved second moving first. A
// decline, a player leaving, the time running out or a stake that cannot be taken ends the offer with
// "REMATCH_CLOSED" and its reason.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "arena/Scheduler.h"
#include "protocol/messages/PlayerMessage.h"
#include "protocol/messages/ServerMessage.h"
#include "rules/State.h"

namespace talvine::arena {

class RoomRegistry;
struct Room;
struct Session;

class GameTable {
public:
    GameTable(RoomRegistry& host, Room& room);
    ~GameTable();
    GameTable(const GameTable&) = delete;
    GameTable& operator=(const GameTable&) = delete;

    // A message from a member of the room ("CHAT" goes to the room, not here).
    void onMessage(Session& from, const protocol::messages::PlayerMessage& message);
    // The user is no longer in the room.
    void left(std::int64_t user);
    // Stakes were taken (or not) for the current game.
    bool running() const { return phase_ == Phase::Dealing || phase_ == Phase::Playing; }
    bool started() const { return phase_ != Phase::Waiting; }
    bool finished() const { return phase_ == Phase::Finished; }
    // The arena stops: a game in progress ends as abandoned.
    void abandon();
    const std::string& gameId() const { return gameId_; }

private:
    enum class Phase { Waiting, Staking, Dealing, Playing, Finished };
    struct Seat {
        std::int64_t user = 0;
        std::string name;
        std::string pic;
        int timeouts = 0;     // turns run out in a row
        Millis pauseLeft = 0; // time the turn may still stand still while the link is down
    };

    void request(Session& from, const protocol::messages::GameRequest& message);
    void move(std::int64_t user, int column);
    void resign(std::int64_t user);
    void roomInfo();
    // Takes both stakes for a new game (the first, or a rematch).
    void takeStakes();
    void staked(bool ok, const std::string& reason, const std::vector<std::int64_t>& refused);
    void startTurn(int seat);
    void tick();
    void play(int seat, int column);
    // The game ends: a win for the seat (cells: its line), or a draw.
    void win(int seat, std::vector<protocol::messages::Cell> cells, protocol::messages::EndReason why);
    void draw(protocol::messages::EndReason why);
    // Settles the game with the backend and tells the room once it is done.
    void settle(std::string_view result, std::int64_t winner);
    void settled(const nlohmann::json& game);
    void offerRematch();
    void answerRematch(std::int64_t user, bool accept);
    // The offer ends without a new game (who: the player who ended it, 0 for none).
    void closeRematch(protocol::messages::RematchEnd why, std::int64_t who);
    int seatOf(std::int64_t user) const;
    void say(const protocol::messages::ServerMessage& message);

    RoomRegistry& host_;
    Room& room_;
    Phase phase_ = Phase::Waiting;
    std::vector<Seat> seats_; // who asked for the game, in order; seat 0 plays X, seat 1 O
    board::State state_;
    int turn_ = -1;
    int remaining_ = 0;
    TimerId timer_ = 0;
    std::string gameId_;
    std::uint64_t staking_ = 0; // which start call is awaited
    protocol::messages::EndReason ended_ = protocol::messages::EndReason::Played;
    int firstSeat_ = -1;    // who moved first in the last game; -1 before any
    bool offering_ = false; // a rematch is offered (timer_ runs out its time)
    bool wants_[2] = {};    // who accepted it
    bool rematch_ = false;  // the game being staked or played is a rematch
    std::int64_t leftWhileStaking_ = 0;
};

} // namespace talvine::arena
