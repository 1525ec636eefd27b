#pragma once
// The match being prepared or played: the two seats, whose turn it is, the board of the next match
// and the match's flags. Everyone reads it through GameManager::match(); it changes only through the
// steps of MatchWriter, each taken by one component:
//   the lobby (and the offline screen)  prepareBoard, clearGameOver, seatOfflineOpponent,
//                                       seatPlaceholderUser, chooseTable, playOnline
//   the two players' panel              seatTwoPlayers
//   the stake panel                     setStake
//   the private-join panel              setStake (the stake of the friend's table, once agreed to)
//   the table and room panels           awaitOpponent, seatOnlineOpponent
//   the board screen                    beginBoard, opponentFound (offline games), dealTokens,
//                                       giveTurn, endWon, endDrawn
//   the rematch offer (online board)    returnToTables
//   the lobby, opening the table list   tablesNoticeShown
// The user's record in CurrentUser is otherwise the account's: its refresh reader fills it and its
// log-out empties it (AccountService::userRecord).
#include <memory>
#include <string>

#include "core/Board.h"
#include "core/Seat.h"

namespace talvine::core {

struct MatchState {
    // Seats and turn. TurnPlayer is no one or one of the two seats.
    Seat CurrentUser;
    Seat Opponent;
    Seat TurnPlayer;
    std::shared_ptr<const Board> CurrentBoard;

    bool StartGame = false;
    bool GameOver = false;
    bool OpponentFind = false;
    bool Multiplayer = false;
    int Winner = 0;
    int TableType = 0; // 1 = stake table, 2 = private table
    int RoomFee = 0;
    // The name the user's seat goes by in a game of two players on one device; empty: the user's own.
    std::string UserSeatName;
    // Set when an online game's room ends and the lobby should open on the table list, telling this
    // (under its title).
    std::string TablesNoticeTitle;
    std::string TablesNotice;

    // The name a seat shows.
    const std::string& seatName(const Seat& seat) const {
        return seat == CurrentUser && !UserSeatName.empty() ? UserSeatName : seat->Name;
    }
};

} // namespace talvine::core
