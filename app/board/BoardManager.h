#pragma once
// Runs the game on the board screen in every mode: builds the cell grid, turns a chosen column into
// a falling token, keeps its game record in step with the grid, passes the turn offline, plays the
// computer's move, marks the winning cells and ends the game. Online it carries out what the game
// server announces.
//
// Input while a token is falling: a tap waits for nothing and is ignored (the player taps again once
// the token has landed); a move announced by the game server is queued and dropped, in order, as
// soon as the previous token has landed. So the grid and the record always hold the same tokens. The
// game server's "TURN" and game end wait in the same queue, so a turn never begins under a falling token.
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "board/GameRules.h"
#include "board/PlatformRandom.h"
#include "board/PracticeStarter.h"
#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"
#include "platform/resources/Sprite.h"
#include "protocol/messages/ServerMessage.h"
#include "rules/ComputerLevel.h"
#include "rules/ComputerPlayer.h"
#include "rules/MinMax.h"
#include "rules/State.h"
#include "rules/WinCell.h"

namespace talvine::ui {
class Slider;
class Text;
} // namespace talvine::ui

namespace talvine::board {
class TokenCell;

class BoardManager : public engine::Component {
public:
    // Supplied by the scene.
    engine::GameObject* Board = nullptr;
    engine::Template CellSample;
    ui::Text* WinnerText = nullptr;
    resources::Sprite blank;
    engine::GameObject* chatPanel = nullptr;
    ui::Slider* timerSlider = nullptr;

    std::unique_ptr<GameRules> _rules;
    std::vector<std::vector<TokenCell*>> cell; // [row from the bottom][column]
    State theBoard;
    std::unique_ptr<MinMax> computerPlayer;

    void createBoard();
    void startGame();
    void onSelectColumn(int col, resources::Sprite token, int playerindex);
    void onMakeBotAction();
    void MakeMove();
    void ChangeTurn();
    void startTimer();
    void stopTimer();
    void stopAnimationForAll();
    void winnerCell(const std::vector<WinCell>& list);
    void onServerMessage(std::string sender, const protocol::messages::ServerMessage& message);
    void onStartGame() {}
    // Another game on this board against the same opponent (and level), the other side starting.
    void playAgain();

    // The practice computer's level (from the stored preferences when the board was first built).
    ComputerLevel level() const { return level_; }
    // Whether the device's user has the first move of the current game.
    bool userStarts() const { return userStarts_; }

    // Drops made in the current game (an undo counts its drops back).
    int moveCount() const { return moves_; }
    // Whether a column chosen now drops the turn player's disc at once: a person's turn (the user's online),
    // nothing falling, the game not over.
    bool acceptsInput() const;
    // A practice game on the computer's turn, until its disc has landed.
    bool computerThinking() const;
    // Practice only: the position before the user's last move comes back exactly (cells, record, turn, move
    // count), taking back the computer's reply with it. Possible on the user's turn with nothing falling,
    // once the user has moved, until the game is over.
    bool canUndo() const;
    bool undo();

    // True while a dropped token is still falling.
    bool dropping() const { return dropping_; }
    // The last game ended in a draw.
    bool drawn() const { return drawn_; }

    void start() override;
    void onEnable() override;

private:
    struct Drop {
        int col;
        resources::Sprite token;
        int playerindex;
        int letter;
    };
    // What waits for the falling token: a move, or a game-server message that comes after it ("TURN",
    // "WINNER_PLAYER", "DRAW_GAME"), kept in arrival order.
    using Queued = std::variant<Drop, protocol::messages::ServerMessage>;
    void drainQueue();
    void beginDrop(const Drop& drop); // checks the column, records the move, starts the fall
    engine::Routine updateCell(int nextcell, int col, resources::Sprite token, int playerindex);
    TokenCell* at(int row, int column) const;
    bool practice() const;
    // What a cell shows, to be put back by an undo.
    struct CellLook {
        bool isBlank;
        int playerIndex;
        resources::Sprite sprite;
        bool glow;
    };
    struct Snapshot {
        State record;
        std::vector<CellLook> cells; // row by row, as cell
        int moves;
    };
    Snapshot snapshot() const;
    void handleServerMessage(const protocol::messages::ServerMessage& message, bool waited = false);
    void endWithWinner(const protocol::messages::WinnerPlayer& won);

    bool dropping_ = false;
    bool drawn_ = false;
    bool userStarts_ = true;
    bool levelRead_ = false;
    ComputerLevel level_ = ComputerLevel::Easy;
    PlatformRandom random_;                       // the computer players' random draws
    std::unique_ptr<ComputerPlayer> levelPlayer_; // Medium and Hard; Easy is computerPlayer
    std::deque<Queued> queued_;
    int moves_ = 0;
    std::vector<Snapshot> undo_; // before each of the user's practice moves, oldest first
};

} // namespace talvine::board
