#include "arena/GameTable.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "arena/Room.h"
#include "arena/RoomRegistry.h"
#include "common/Crypto.h"
#include "protocol/InternalApi.h"

namespace talvine::arena {

namespace messages = protocol::messages;
namespace result = protocol::internal::result;
using messages::EndReason;

namespace {
constexpr std::size_t kMaxShownBytes = 64;

std::string shortText(std::string text) {
    if (text.size() <= kMaxShownBytes) return text;
    std::size_t cut = kMaxShownBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut; // whole characters only
    text.resize(cut);
    return text;
}
} // namespace

GameTable::GameTable(RoomRegistry& host, Room& room) : host_(host), room_(room) {}

GameTable::~GameTable() {
    host_.scheduler().cancel(timer_);
}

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
    }
    // "TURN_RECIEVED" and "MoveComplete" change nothing: the server keeps the turn and the result itself.
}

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
    phase_ = Phase::Staking;
    gameId_ = host_.newGameId();
    const std::uint64_t call = ++staking_;
    nlohmann::json body = {{"game_id", gameId_},
                           {"room_id", room_.info.id},
                           {"stake", room_.fee},
                           {"players", {seats_[0].user, seats_[1].user}}};
    const std::string roomId = room_.info.id;
    RoomRegistry& host = host_;
    host_.backend().call(protocol::internal::op::GameStart, body, [&host, roomId, call](BackendAnswer answer) {
        GameTable* table = host.tableOf(roomId);
        if (!table || table->staking_ != call) return; // the room closed meanwhile
        std::vector<std::int64_t> refused;
        if (answer.reached && answer.data.is_object())
            if (auto r = answer.data.find("refused"); r != answer.data.end() && r->is_array())
                for (const auto& id : *r)
                    if (id.is_number_integer()) refused.push_back(id.get<std::int64_t>());
        table->staked(answer.reached && answer.status == "OK", answer.reached ? answer.status : "", refused);
    });
}

void GameTable::roomInfo() {
    messages::RoomInfo info;
    for (const Seat& s : seats_) info.players.push_back({s.user, s.name, s.pic});
    say(info);
}

void GameTable::staked(bool ok, const std::string& status, const std::vector<std::int64_t>& refused) {
    if (phase_ != Phase::Staking) return;
    if (ok && seats_.size() == 2) {
        spdlog::info("room {}: game {} started, stake {}", room_.info.id, gameId_, room_.fee);
        phase_ = Phase::Dealing;
        for (Seat& s : seats_) s.pauseLeft = Millis{host_.settings().recoverySeconds} * 1000;
        say(messages::StartDeal{});
        host_.roomChanged(room_);
        timer_ = host_.scheduler().after(host_.settings().firstTurnDelayMs, [this] {
            timer_ = 0;
            startTurn(static_cast<int>(server::crypto::randomBelow(2)));
        });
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
            if (++seat.timeouts >= 2) {
                spdlog::info("room {}: player {} ran out of time twice", room_.info.id, seat.user);
                win(1 - turn_, {}, EndReason::OutOfTime);
                return;
            }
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

void GameTable::move(std::int64_t user, int column) {
    if (phase_ != Phase::Playing || turn_ < 0 || seats_[turn_].user != user) return;
    if (!state_.isValidMove(column)) return;
    seats_[turn_].timeouts = 0;
    play(turn_, column);
}

void GameTable::play(int seat, int column) {
    host_.scheduler().cancel(timer_);
    state_.makeMove(column, seat == 0 ? board::State::X : board::State::O);
    say(messages::MoveDone{column, seats_[seat].user});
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

void GameTable::win(int seat, std::vector<messages::Cell> cells, EndReason why) {
    host_.scheduler().cancel(timer_);
    phase_ = Phase::Finished;
    say(messages::WinnerPlayer{std::move(cells), seats_[seat].user, why});
    settle(result::Win, seats_[seat].user);
    host_.roomChanged(room_);
}

void GameTable::draw(EndReason why) {
    host_.scheduler().cancel(timer_);
    phase_ = Phase::Finished;
    say(messages::DrawGame{why});
    // A game stopped before its end is abandoned: the stakes go back as in a draw, and its record says so.
    settle(why == EndReason::Stopped ? result::Abandoned : result::Draw, 0);
    host_.roomChanged(room_);
}

void GameTable::settle(std::string_view result, std::int64_t winner) {
    RoomRegistry& host = host_;
    const std::string roomId = room_.info.id;
    host_.settlements().settle(gameId_, result, winner, [&host, roomId, gameId = gameId_](const nlohmann::json& game) {
        GameTable* table = host.tableOf(roomId);
        if (!table || table->gameId_ != gameId) return; // the room closed meanwhile
        const auto whole = [&](const char* key) {
            auto it = game.find(key);
            return it != game.end() && it->is_number_integer() ? it->get<std::int64_t>() : std::int64_t{0};
        };
        const bool won = game.value("status", "") == protocol::internal::WonStatus;
        table->say(messages::StakeSettled{static_cast<int>(whole("stake")), won ? whole("winner") : 0,
                                          won ? static_cast<int>(whole("winning_amount")) : 0});
    });
}

void GameTable::left(std::int64_t user) {
    const int seat = seatOf(user);
    if (seat < 0) return;
    switch (phase_) {
    case Phase::Waiting:
        seats_.erase(seats_.begin() + seat);
        roomInfo();
        break;
    case Phase::Staking: // staked() finds one player left and returns the stakes
        seats_.erase(seats_.begin() + seat);
        break;
    case Phase::Dealing:
    case Phase::Playing:
        spdlog::info("room {}: player {} left the game", room_.info.id, user);
        win(1 - seat, {}, EndReason::Left);
        break;
    case Phase::Finished:
        break;
    }
}

void GameTable::abandon() {
    if (phase_ == Phase::Staking) {
        host_.settlements().settle(gameId_, result::Abandoned, 0);
        phase_ = Phase::Finished;
        return;
    }
    if (running()) draw(EndReason::Stopped);
}

} // namespace talvine::arena
