/*
 * Runs the two-player game of one room, from taking the stakes to the offer of a rematch. phase_
 * goes from Waiting through Staking, Dealing and Playing to Finished, and an accepted rematch goes
 * back to Staking; handlers check it first, so late or misplaced input changes nothing. One timer_
 * serves in turn as start limit, deal delay, turn clock and rematch limit, so it is cancelled
 * before a new use. Backend answers find the table again through its room id, because it may be
 * gone by then. A finished game is announced first, then settled, and a rematch is offered only
 * after the settlement is told.
 */
#include "arena/GameTable.h"

#include <cstdlib>

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "arena/GameStarts.h"
#include "arena/Room.h"
#include "arena/RoomRegistry.h"
#include "common/Crypto.h"
#include "protocol/InternalApi.h"

namespace talvine::arena {

namespace messages = protocol::messages;
namespace result = protocol::internal::result;
using messages::EndReason;

namespace {
// Limit for each display name and picture text a client sends, in bytes, as both are passed on to
// the room.
constexpr std::size_t kMaxShownBytes = 64;
constexpr std::int64_t kMaxRating = 1'000'000;

// Cuts on a UTF-8 boundary by stepping back over continuation bytes. If a three-byte character
// fills bytes 62 to 64, cut goes from 64 to 62 and the whole character is dropped.
std::string shortText(std::string text) {
    if (text.size() <= kMaxShownBytes) return text;
    std::size_t cut = kMaxShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut; // whole characters only
    text.resize(cut);
    return text;
}
} // namespace

GameTable::GameTable(RoomRegistry& host, Room& room) : host_(host), room_(room) {}

// The timer's callbacks capture this, so none may be left behind.
GameTable::~GameTable() {
    host_.scheduler().cancel(timer_);
}

// Gives -1 for someone who only watches. The index is more than a place in the list: seat 0 plays
// X, seat 1 plays O, and turn_, firstSeat_ and wants_ go by it.
int GameTable::seatOf(std::int64_t user) const {
    for (std::size_t i = 0; i < seats_.size(); ++i)
        if (seats_[i].user == user) return static_cast<int>(i);
    return -1;
}

void GameTable::say(const messages::ServerMessage& message) {
    host_.tellRoom(room_, messages::write(message));
}

void GameTable::onMessage(Session& from, const messages::PlayerMessage& message) {
    if (const auto* asked = std::get_if<messages::GameRequest>(&message)) {
        request(from, *asked);
    } else if (const auto* moved = std::get_if<messages::Move>(&message)) {
        move(from.user, moved->column);
    } else if (std::holds_alternative<messages::LeaveGame>(message)) {
        host_.leaveRoom(from, room_.info.id);
    } else if (std::holds_alternative<messages::Resign>(message)) {
        resign(from.user);
    } else if (const auto* answer = std::get_if<messages::Rematch>(&message)) {
        answerRematch(from.user, answer->accept);
    }
    // "TURN_RECIEVED" and "MoveComplete" change nothing: the server keeps the turn and the result itself.
}

// A seated player who asks again only renews the name and picture. The request that fills the
// second seat starts the game; a third player's is ignored.
void GameTable::request(Session& from, const messages::GameRequest& asked) {
    if (phase_ != Phase::Waiting) return;
    int seat = seatOf(from.user);
    if (seat < 0) {
        if (seats_.size() >= 2) return;
        seats_.push_back(Seat{from.user});
        seat = static_cast<int>(seats_.size()) - 1;
    }
    seats_[seat].name = shortText(asked.displayName);
    seats_[seat].pic = shortText(asked.pic);
    roomInfo();
    if (seats_.size() < 2) return;
    takeStakes();
}

void GameTable::takeStakes() {
    phase_ = Phase::Staking;
    gameId_ = host_.newGameId();
    // Marks this attempt, so that an answer to an earlier one is not taken for it.
    const std::uint64_t call = ++staking_;
    nlohmann::json body = {{"game_id", gameId_},
                           {"room_id", room_.info.id},
                           {"stake", room_.fee},
                           {"players", {seats_[0].user, seats_[1].user}}};
    // Copied for the callback below, which must not touch this table before looking it up again.
    const std::string roomId = room_.info.id;
    RoomRegistry& host = host_;
    // A start whose answer was lost is sent again (GameStarts); the players wait for it this long at most.
    host_.scheduler().cancel(timer_);
    // Giving up leaves the Staking phase, so an answer that still comes is turned away below and
    // GameStarts returns the stakes.
    timer_ = host_.scheduler().after(Millis{host_.settings().startWaitSeconds} * 1000, [this] {
        timer_ = 0;
        spdlog::warn("room {}: game {} not started in time", room_.info.id, gameId_);
        staked(false, "", {});
    });
    host_.starts().start(gameId_, std::move(body), [&host, roomId, call](const BackendAnswer& answer) {
        // Returning false tells GameStarts that nobody plays this game, and it settles a running
        // one as abandoned.
        GameTable* table = host.tableOf(roomId);
        if (!table || table->staking_ != call || table->phase_ != Phase::Staking) return false; // gave up on it
        std::vector<std::int64_t> refused;
        if (answer.data.is_object())
            if (auto r = answer.data.find("refused"); r != answer.data.end() && r->is_array())
                for (const auto& id : *r)
                    if (id.is_number_integer()) refused.push_back(id.get<std::int64_t>());
        const bool ok = GameStarts::running(answer);
        // "OK" for a game the backend has since finished is no start: told as a failure, not as coins.
        table->staked(ok, ok || answer.status != "OK" ? answer.status : "", refused);
        // True even if a player has left meanwhile: staked() then settles the game itself, and
        // GameStarts must not do it as well.
        return true;
    });
}

void GameTable::roomInfo() {
    messages::RoomInfo info;
    for (const Seat& s : seats_) info.players.push_back({s.user, s.name, s.pic});
    say(info);
}

// Takes the outcome of a start, from the backend or from the timeout. With the stakes taken and
// both seats filled the game is dealt; with a seat empty the stakes go back. With no stakes taken,
// a rematch is called off but its room stays, while a first game's room is closed.
void GameTable::staked(bool ok, const std::string& status, const std::vector<std::int64_t>& refused) {
    if (phase_ != Phase::Staking) return;
    host_.scheduler().cancel(timer_);
    if (ok && seats_.size() == 2) {
        spdlog::info("room {}: game {} started, stake {}", room_.info.id, gameId_, room_.fee);
        phase_ = Phase::Dealing;
        // The allowance for a broken link is per game, not per turn: nothing refills it before the
        // next start.
        for (Seat& s : seats_) s.pauseLeft = Millis{host_.settings().recoverySeconds} * 1000;
        say(messages::StartDeal{});
        host_.roomChanged(room_);
        // A rematch is opened by the player who moved second; a first game by either, drawn at random.
        const int first =
            rematch_ && firstSeat_ >= 0 ? 1 - firstSeat_ : static_cast<int>(server::crypto::randomBelow(2));
        // firstSeat_ is written only when the first turn begins, as the lambda has its own copy of
        // the choice.
        timer_ = host_.scheduler().after(host_.settings().firstTurnDelayMs, [this, first] {
            timer_ = 0;
            firstSeat_ = first;
            startTurn(first);
        });
        return;
    }
    if (ok && rematch_) {
        // A player left while the rematch's stakes were being taken: they go back, and no game follows.
        host_.settlements().settle(gameId_, result::Abandoned, 0);
        phase_ = Phase::Finished;
        closeRematch(messages::RematchEnd::Left, leftWhileStaking_);
        return;
    }
    if (rematch_) {
        phase_ = Phase::Finished;
        // Only a refusal that names players counts as a lack of coins; a time-out or any other
        // answer is reported as a failure.
        const bool poor = status == "NOT_OK" && !refused.empty();
        spdlog::info("room {}: no rematch: {}", room_.info.id, poor ? "stake refused" : "not started");
        // The player is named only when exactly one was refused: {7} gives 7, {7, 9} gives 0.
        closeRematch(poor ? messages::RematchEnd::NoCoins : messages::RematchEnd::Failed,
                     poor && refused.size() == 1 ? refused.front() : 0);
        return;
    }
    if (ok) {
        // A player left while the stakes were being taken: they go back at once, the room waits again.
        host_.settlements().settle(gameId_, result::Abandoned, 0);
        phase_ = Phase::Waiting;
        gameId_.clear();
        roomInfo();
        host_.roomChanged(room_);
        return;
    }
    phase_ = Phase::Waiting;
    std::string reason = "The game could not start. Please try again.";
    if (status == "NOT_OK" && !refused.empty()) {
        reason = "A player does not have enough coins for the stake of " + std::to_string(room_.fee) + ".";
    }
    spdlog::info("room {}: no game: {}", room_.info.id, status.empty() ? "backend not reached" : "stake refused");
    host_.closeRoom(room_.info.id, reason);
}

// Entered from the deal and after a move that does not end the game. The player gets the full turn
// time, and tick() counts it down once a second.
void GameTable::startTurn(int seat) {
    if (phase_ != Phase::Dealing && phase_ != Phase::Playing) return;
    phase_ = Phase::Playing;
    turn_ = seat;
    remaining_ = host_.settings().turnSeconds;
    say(messages::Turn{seats_[seat].user});
    say(messages::TimeValue{static_cast<float>(remaining_)});
    host_.scheduler().cancel(timer_);
    timer_ = host_.scheduler().after(1000, [this] {
        timer_ = 0;
        tick();
    });
}

// One second of the turn. While the player has no link, pauseLeft shrinks in place of remaining_
// and no time is sent: a recovery time of 30 s gives 30 such ticks over the whole game, after
// which the turn runs on though the player is away.
void GameTable::tick() {
    if (phase_ != Phase::Playing) return;
    Seat& seat = seats_[turn_];
    Session* player = host_.sessions().ofUser(seat.user);
    const bool away = !player || !player->link;
    if (away && seat.pauseLeft > 0) {
        seat.pauseLeft -= 1000; // the turn stands still while its player's link is down
    } else {
        --remaining_;
        say(messages::TimeValue{static_cast<float>(remaining_)});
        if (remaining_ <= 0) {
            // The first time-out costs only the choice of column, the second in a row costs the
            // game; a move of the player's own in between resets the count.
            if (++seat.timeouts >= 2) {
                spdlog::info("room {}: player {} ran out of time twice", room_.info.id, seat.user);
                win(1 - turn_, {}, EndReason::OutOfTime);
                return;
            }
            // The server moves for the player, trying the middle column first and then outwards.
            for (int column : {3, 2, 4, 1, 5, 0, 6})
                if (state_.isValidMove(column)) {
                    play(turn_, column);
                    return;
                }
            return;
        }
    }
    timer_ = host_.scheduler().after(1000, [this] {
        timer_ = 0;
        tick();
    });
}

// Unlike a move, this is accepted on the opponent's turn too.
void GameTable::resign(std::int64_t user) {
    const int seat = seatOf(user);
    if (!running() || seat < 0) return;
    spdlog::info("room {}: player {} resigned", room_.info.id, user);
    win(1 - seat, {}, EndReason::Resigned);
}

// A move out of turn or into an invalid column is dropped without an answer, and the turn clock
// runs on.
void GameTable::move(std::int64_t user, int column) {
    if (phase_ != Phase::Playing || turn_ < 0 || seats_[turn_].user != user) return;
    if (!state_.isValidMove(column)) return;
    // Reset here and not in play(), which also makes the server's moves after a time-out.
    seats_[turn_].timeouts = 0;
    play(turn_, column);
}

// Shared by the player's moves and the server's. The clock is stopped first and only startTurn()
// sets it again, so a finished game has no tick pending.
void GameTable::play(int seat, int column) {
    host_.scheduler().cancel(timer_);
    state_.makeMove(column, seat == 0 ? board::State::X : board::State::O);
    say(messages::MoveDone{column, seats_[seat].user});
    // Checked before the end of the board, because the last free cell can also complete a line.
    if (state_.checkWinState()) {
        std::vector<messages::Cell> cells;
        for (const auto& c : state_.winCells) cells.push_back({c.row, c.column});
        win(state_.winner == board::State::X ? 0 : 1, std::move(cells), EndReason::Played);
        return;
    }
    if (state_.checkGameOver()) {
        draw(EndReason::Played);
        return;
    }
    startTurn(1 - seat);
}

// cells is empty when no line decided the game, as after a resignation. phase_ and ended_ are set
// before settling because offerRematch() reads both once the settlement arrives.
void GameTable::win(int seat, std::vector<messages::Cell> cells, EndReason why) {
    host_.scheduler().cancel(timer_);
    phase_ = Phase::Finished;
    ended_ = why;
    say(messages::WinnerPlayer{std::move(cells), seats_[seat].user, why});
    settle(result::Win, seats_[seat].user);
    host_.roomChanged(room_);
}

void GameTable::draw(EndReason why) {
    host_.scheduler().cancel(timer_);
    phase_ = Phase::Finished;
    ended_ = why;
    say(messages::DrawGame{why});
    // A game stopped before its end is abandoned: the stakes go back as in a draw, and its record says so.
    settle(why == EndReason::Stopped ? result::Abandoned : result::Draw, 0);
    host_.roomChanged(room_);
}

// The game id is copied into the callback and compared on arrival, so a settlement is told only
// while the table still holds that very game.
void GameTable::settle(std::string_view result, std::int64_t winner) {
    RoomRegistry& host = host_;
    const std::string roomId = room_.info.id;
    host_.settlements().settle(gameId_, result, winner, [&host, roomId, gameId = gameId_](const nlohmann::json& game) {
        GameTable* table = host.tableOf(roomId);
        if (!table || table->gameId_ != gameId) return; // the room closed meanwhile
        table->settled(game);
    });
}

void GameTable::settled(const nlohmann::json& game) {
    // A missing or non-integer field reads as 0, so an incomplete record cannot throw here.
    const auto whole = [](const nlohmann::json& object, const char* key) {
        auto it = object.find(key);
        return it != object.end() && it->is_number_integer() ? it->get<std::int64_t>() : std::int64_t{0};
    };
    const bool won = game.value("status", "") == protocol::internal::WonStatus;
    // Without a winner, both the winner and the amount are told as 0, whatever the record holds in
    // those fields.
    messages::StakeSettled told{static_cast<int>(whole(game, "stake")),
                                won ? whole(game, "winner") : 0,
                                won ? static_cast<int>(whole(game, "winning_amount")) : 0,
                                {}};
    // The players' new ratings, when the backend rated the game: only those of this game's players, and only
    // values a rating can be.
    const auto small = [&](const nlohmann::json& r, const char* key) {
        // Compared in 64 bits, before the casts to int below: 4294967297 would become 1 in a
        // 32-bit int, but is over the limit and drops the entry.
        const std::int64_t v = whole(r, key);
        return std::abs(v) <= kMaxRating;
    };
    // A bad entry is left out without losing the others. A missing change counts as 0, while a
    // missing rating drops the entry.
    if (auto ratings = game.find("ratings"); ratings != game.end() && ratings->is_array())
        for (const auto& r : *ratings)
            if (r.is_object() && seatOf(whole(r, "id")) >= 0 && r.contains("rating") &&
                r["rating"].is_number_integer() && small(r, "rating") && small(r, "change"))
                told.ratings.push_back(
                    {whole(r, "id"), static_cast<int>(whole(r, "rating")), static_cast<int>(whole(r, "change"))});
    say(told);
    offerRematch();
}

void GameTable::offerRematch() {
    // A game that ended because a player left or the arena stopped it gets no offer.
    const bool rematchable =
        ended_ == EndReason::Played || ended_ == EndReason::OutOfTime || ended_ == EndReason::Resigned;
    // Seats are kept after the end of a game, so the room itself is asked whether both players are
    // still there.
    if (phase_ != Phase::Finished || !rematchable || seats_.size() != 2 || !room_.has(seats_[0].user) ||
        !room_.has(seats_[1].user))
        return;
    offering_ = true;
    wants_[0] = wants_[1] = false;
    say(messages::RematchOffer{host_.settings().rematchSeconds});
    host_.scheduler().cancel(timer_);
    timer_ = host_.scheduler().after(Millis{host_.settings().rematchSeconds} * 1000, [this] {
        timer_ = 0;
        closeRematch(messages::RematchEnd::TimedOut, 0);
    });
}

// One refusal closes the offer at once, while acceptance needs both players. Repeated acceptances
// are ignored, and so are answers outside an open offer.
void GameTable::answerRematch(std::int64_t user, bool accept) {
    const int seat = seatOf(user);
    if (!offering_ || seat < 0) return;
    if (!accept) return closeRematch(messages::RematchEnd::Declined, user);
    if (wants_[seat]) return;
    wants_[seat] = true;
    say(messages::RematchAccepted{user});
    if (!wants_[0] || !wants_[1]) return;
    offering_ = false;
    host_.scheduler().cancel(timer_);
    spdlog::info("room {}: rematch", room_.info.id);
    // Set before takeStakes(), since staked() uses it to choose the opening player and to keep the
    // room open on failure.
    rematch_ = true;
    leftWhileStaking_ = 0;
    // Board, turn and time-outs start afresh, but firstSeat_ keeps its value: staked() needs it to
    // let the other player open.
    state_ = board::State();
    turn_ = -1;
    for (Seat& s : seats_) s.timeouts = 0;
    takeStakes();
    host_.roomChanged(room_);
}

// who is 0 when no single player is the cause. phase_ stays Finished, and request() needs Waiting,
// so no further game starts at this table.
void GameTable::closeRematch(messages::RematchEnd why, std::int64_t who) {
    offering_ = false;
    rematch_ = false;
    host_.scheduler().cancel(timer_);
    say(messages::RematchClosed{why, who});
    host_.roomChanged(room_);
}

void GameTable::left(std::int64_t user) {
    const int seat = seatOf(user);
    // Someone without a seat can leave without any effect on the game.
    if (seat < 0) return;
    switch (phase_) {
    case Phase::Waiting:
        // If seat 0 is removed, the other player moves down to it and will play X.
        seats_.erase(seats_.begin() + seat);
        roomInfo();
        break;
    case Phase::Staking: // staked() finds one player left and returns the stakes
        leftWhileStaking_ = user;
        seats_.erase(seats_.begin() + seat);
        break;
    // From the deal on, the seats are not erased: turns and colours go by their index, and win()
    // still needs both.
    case Phase::Dealing:
    case Phase::Playing:
        spdlog::info("room {}: player {} left the game", room_.info.id, user);
        win(1 - seat, {}, EndReason::Left);
        break;
    case Phase::Finished:
        if (offering_) closeRematch(messages::RematchEnd::Left, user);
        break;
    }
}

// Ends whatever is under way with the stakes returned. In Waiting nothing has been taken, and in
// Finished the result is already being settled, so neither needs anything.
void GameTable::abandon() {
    if (phase_ == Phase::Staking) {
        // The backend may have taken the stakes although its answer is still on the way, so the
        // game is settled without waiting for it.
        host_.settlements().settle(gameId_, result::Abandoned, 0);
        phase_ = Phase::Finished;
        return;
    }
    if (running()) draw(EndReason::Stopped);
}

} // namespace talvine::arena
