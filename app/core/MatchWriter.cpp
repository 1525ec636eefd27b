/*
 * Changes the match state in named steps that write to the MatchState it was given; it keeps no
 * state of its own. Seats share their records, so a step either puts a new record in a seat or
 * writes into the current one, and only the second kind shows through copies of that seat taken
 * earlier.
 */
#include "core/MatchWriter.h"

#include <memory>
#include <utility>

namespace talvine::core {

void MatchWriter::prepareBoard() {
    match_.CurrentBoard = std::make_shared<const Board>();
    match_.OpponentFind = false;
}

void MatchWriter::clearGameOver() {
    match_.GameOver = false;
}

void MatchWriter::seatOfflineOpponent(const std::string& name, const std::string& avatar, bool bot) {
    auto record = std::make_shared<UserController>();
    record->ID = 0;
    record->Name = name;
    record->Avatar = avatar;
    record->Bot = bot;
    match_.Opponent = Seat(std::move(record));
    match_.Multiplayer = false;
    match_.UserSeatName.clear();
}

void MatchWriter::seatTwoPlayers(const std::string& redName, const std::string& yellowName,
                                 const std::string& yellowAvatar) {
    // Has to come first: it clears UserSeatName, which the next line sets.
    seatOfflineOpponent(yellowName, yellowAvatar, false);
    match_.UserSeatName = redName;
}

void MatchWriter::seatPlaceholderUser(const std::string& name, const std::string& avatar, const std::string& mobile) {
    // Written in place, so the user's seat must already have a record.
    UserController& user = match_.CurrentUser.record();
    user.ID = -1;
    user.Name = name;
    user.Avatar = avatar;
    user.Mobile = mobile;
}

void MatchWriter::chooseTable(int type) {
    match_.TableType = type;
}

void MatchWriter::playOnline() {
    match_.Multiplayer = true;
    match_.UserSeatName.clear();
    if (match_.Opponent) match_.Opponent.record().Bot = false;
}

void MatchWriter::setStake(int fee) {
    match_.RoomFee = fee;
}

void MatchWriter::awaitOpponent() {
    match_.Opponent = Seat(std::make_shared<UserController>());
}

void MatchWriter::seatOnlineOpponent(int id, const std::string& name, const std::string& avatar) {
    // A record that is there is kept and overwritten, so its other fields, such as Bot, stay as
    // they were.
    if (!match_.Opponent) awaitOpponent();
    UserController& opponent = match_.Opponent.record();
    opponent.ID = id;
    opponent.Name = name;
    opponent.Avatar = avatar;
    opponentFound();
}

void MatchWriter::opponentFound() {
    match_.OpponentFind = true;
}

void MatchWriter::beginBoard() {
    match_.TurnPlayer = Seat();
    match_.GameOver = false;
    match_.StartGame = true;
}

void MatchWriter::dealTokens(resources::Sprite user, resources::Sprite opponent) {
    // With either seat empty, neither gets its token.
    if (!match_.CurrentUser || !match_.Opponent) return;
    match_.CurrentUser.record().TokenHolder = std::move(user);
    match_.Opponent.record().TokenHolder = std::move(opponent);
}

void MatchWriter::giveTurn(const Seat& seat) {
    // The turn shares the seat's record, and seats compare by identity, so a separate record with
    // equal values would match neither player.
    match_.TurnPlayer = seat;
}

void MatchWriter::endWon(int winner) {
    match_.Winner = winner;
    match_.GameOver = true;
}

void MatchWriter::endDrawn() {
    match_.GameOver = true;
}

void MatchWriter::returnToTables(const std::string& title, const std::string& notice) {
    match_.TablesNoticeTitle = title;
    match_.TablesNotice = notice;
}

void MatchWriter::tablesNoticeShown() {
    // The empty notice marks it as told; the title stays until the next returnToTables.
    match_.TablesNotice.clear();
}

} // namespace talvine::core
