#pragma once
// The named steps that change the match state; nothing else writes it. GameManager::matchWriter()
// hands one out; MatchState.h lists which component takes which step.
#include <string>

#include "core/MatchState.h"
#include "platform/resources/Sprite.h"

namespace talvine::core {

class MatchWriter {
public:
    explicit MatchWriter(MatchState& match) : match_(match) {}

    // Setting up: a fresh 6 x 7 board with lines of 4, and no opponent known yet.
    void prepareBoard();
    void clearGameOver();
    // A new record for the other seat of a game on this device (ID 0); the match is not online.
    void seatOfflineOpponent(const std::string& name, const std::string& avatar, bool bot);
    // Two players on one device, each seat under its own name (the user's seat keeps the user's record).
    void seatTwoPlayers(const std::string& redName, const std::string& yellowName, const std::string& yellowAvatar);
    // Placeholder values in the user's own record (ID -1: no user), for play without the backend.
    void seatPlaceholderUser(const std::string& name, const std::string& avatar, const std::string& mobile);
    void chooseTable(int type);
    // The match is online: the opponent is a person the game server names.
    void playOnline();
    void setStake(int fee);
    // A new record for the opponent the game server will name.
    void awaitOpponent();
    // The opponent the game server named (written into the current record); the opponent is found.
    void seatOnlineOpponent(int id, const std::string& name, const std::string& avatar);
    void opponentFound();

    // Playing: a board is built (no turn yet, not over); the seats' tokens; the turn; the end.
    void beginBoard();
    void dealTokens(resources::Sprite user, resources::Sprite opponent);
    void giveTurn(const Seat& seat); // one of the two seats
    void endWon(int winner);
    void endDrawn(); // Winner keeps its last value
    // Back to the table list, telling the player why (not empty); and that it was told.
    void returnToTables(const std::string& title, const std::string& notice);
    void tablesNoticeShown();

private:
    MatchState& match_;
};

} // namespace talvine::core
