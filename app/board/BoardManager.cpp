/*
 * Carries a game from an empty grid to its result. A chosen column goes through onSelectColumn to
 * beginDrop, the computer's choice through MakeMove; both write the move to theBoard first and
 * then start updateCell, which paints the fall. On landing, updateCell either drains the waiting
 * server messages (online) or checks the record for an end and passes the turn (offline).
 * dropping_ ties these together: it is set as a fall starts and cleared at landing, and no second
 * fall starts in between. createBoard has to run first, since it makes the grid, the rules and the
 * record.
 */
#include "board/BoardManager.h"

#include <optional>
#include <stdexcept>

#include "board/TokenCell.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/OnlineMatch.h"
#include "core/Texts.h"
#include "platform/audio/Audio.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace talvine::board {

namespace texts = core::texts;

namespace messages = protocol::messages;

namespace {
// Throws rather than returning null, so callers use the result unchecked; under onServerMessage
// and drainQueue the exception is caught and ends only that message.
core::GameManager& game() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) throw std::logic_error("no app state");
    return *gm;
}
} // namespace

void BoardManager::start() {
    createBoard();
    // These two last as long as the controller, so a finished board never hears a later game's events.
    subscribeUntilDestroyed(TokenCell::onSelectColumn, &BoardManager::onSelectColumn);
    subscribeUntilDestroyed(core::BoardDelegate::onMakeBotAction, &BoardManager::onMakeBotAction);
    if (chatPanel) chatPanel->setActive(false);
}

// Unlike the subscriptions in start(), these end when the board is hidden and are made again at
// the next showing.
void BoardManager::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onServerMessage, &BoardManager::onServerMessage);
    subscribeUntilHidden(core::BoardDelegate::onStartGame, &BoardManager::onStartGame);
}

// Runs from start() for the first game and from playAgain() for later ones. Without a Board object
// the grid still gets its size but holds only null pointers, so code that walks the cells tests
// each one.
void BoardManager::createBoard() {
    core::GameManager& gm = game();
    gm.matchWriter().beginBoard();
    drawn_ = false;
    if (WinnerText) WinnerText->text = "";
    // A match that carries no board gets 6 rows by 7 columns.
    const int rows = gm.match().CurrentBoard ? gm.match().CurrentBoard->Row : 6;
    const int columns = gm.match().CurrentBoard ? gm.match().CurrentBoard->Column : 7;

    // The old pointers are cleared before destroyChildren, so cell keeps none to a token of the
    // previous game.
    cell.assign(rows, std::vector<TokenCell*>(columns, nullptr));
    if (Board) {
        Board->destroyChildren();
        if (auto* grid = Board->getComponent<ui::GridLayout>()) grid->columns = columns;
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                engine::GameObject& clone = engine::instantiate(
                    CellSample, *Board, "Cell " + std::to_string(row) + "," + std::to_string(column));
                clone.position = {0, 0};
                clone.scale = {1, 1};
                // Keys 1 to 9 choose a column through the same tap as a finger on its top cell.
                if (auto* button = clone.getComponent<ui::Button>(); button && row == rows - 1 && column < 9)
                    button->shortcut = char('1' + column);
                TokenCell* tc = clone.getComponent<TokenCell>();
                cell[row][column] = tc;
                if (tc) {
                    tc->initCell(row, column);
                    tc->UpdateColor(blank);
                    tc->stopAnimation();
                }
                clone.setActive(true);
            }
    }
    if (timerSlider) timerSlider->gameObject().setActive(false);

    computerPlayer = std::make_unique<MinMax>(State::O, random_);
    // Read once per controller: playAgain flips userStarts_ before it calls createBoard, and a
    // second read would overwrite that flip. Without a preferences store the level stays Easy and
    // the user starts.
    if (!levelRead_ && practice()) {
        levelRead_ = true;
        PracticeStarter starter = PracticeStarter::User;
        if (auto* prefs = findService<prefs::PrefsStore>()) {
            level_ = levelFromName(prefs->getString(ComputerLevelKey));
            starter = starterFromName(prefs->getString(PracticeStarterKey));
        }
        userStarts_ = starter == PracticeStarter::Random ? random_.range(0, 2) == 0 : starter == PracticeStarter::User;
        // For Easy levelPlayer_ stays null, which is how MakeMove knows to use computerPlayer.
        if (level_ != ComputerLevel::Easy) levelPlayer_ = ComputerPlayer::make(level_, random_);
    }
    theBoard = State();
    moves_ = 0;
    undo_.clear();
    _rules = std::make_unique<GameRules>(rows, columns);
    // Offline the first turn is given here after 2 seconds; online it comes with the server's turn
    // message.
    if (!gm.match().Multiplayer) invoke(2.0, [this] { startGame(); });
}

void BoardManager::startGame() {
    core::GameManager& gm = game();
    const core::MatchState& match = gm.match();
    // The condition groups as (userStarts_ || Multiplayer), so userStarts_ only matters offline.
    gm.matchWriter().giveTurn(userStarts_ || match.Multiplayer ? match.CurrentUser : match.Opponent);
    // Raised after giveTurn, so listeners already find the new turn player in the match.
    core::BoardDelegate::changeTurn();
    startTimer();
}

// Gives nullptr outside the grid as well as for a cell object without a TokenCell, so one null
// test covers both.
TokenCell* BoardManager::at(int row, int column) const {
    if (row < 0 || row >= int(cell.size()) || column < 0 || column >= int(cell[row].size())) return nullptr;
    return cell[row][column];
}

void BoardManager::onSelectColumn(int col, resources::Sprite token, int playerindex) {
    core::GameManager& gm = game();
    if (gm.match().GameOver) return;
    const int letter = gm.match().TurnPlayer == gm.match().CurrentUser ? State::X : State::O;
    if (dropping_) {
        if (gm.match().Multiplayer) queued_.push_back(Drop{col, std::move(token), playerindex, letter});
        return;
    }
    beginDrop({col, std::move(token), playerindex, letter});
}

// The record changes at once while the grid catches up in updateCell; dropping_ keeps other moves
// out until the two agree again.
void BoardManager::beginDrop(const Drop& drop) {
    std::optional<Snapshot> before; // taken before the last move's highlight goes off
    if (drop.letter == State::X && practice()) before = snapshot();
    stopTimer();
    stopAnimationForAll();
    const int nextcell = _rules ? _rules->getTopTokenInRow(theBoard, drop.col) : -1;
    if (nextcell == -1) return;
    // Kept only once the column is known to have room, so a refused column adds no undo step.
    if (before) undo_.push_back(std::move(*before));
    theBoard.makeMove(drop.col, drop.letter);
    ++moves_;
    dropping_ = true;
    startRoutine(updateCell(nextcell, drop.col, drop.token, drop.playerindex));
}

// Does nothing online or while a game is still running. The level survives because levelRead_
// stays set.
void BoardManager::playAgain() {
    core::GameManager& gm = game();
    if (gm.match().Multiplayer || !gm.match().GameOver) return;
    userStarts_ = !userStarts_;
    createBoard();
}

// False for an offline game between two people, which therefore has no undo and no stored level.
bool BoardManager::practice() const {
    const core::MatchState& match = game().match();
    return !match.Multiplayer && match.Opponent && match.Opponent->Bot;
}

// Online, a non-empty queue also blocks input, because a waiting turn or game end may still change
// whose move it is.
bool BoardManager::acceptsInput() const {
    const core::MatchState& match = game().match();
    if (match.GameOver || dropping_ || !match.TurnPlayer) return false;
    return match.Multiplayer ? match.TurnPlayer == match.CurrentUser && queued_.empty() : !match.TurnPlayer->Bot;
}

// Stays true through the fall of the computer's token, since ChangeTurn runs only after the
// landing.
bool BoardManager::computerThinking() const {
    const core::MatchState& match = game().match();
    return practice() && !match.GameOver && match.TurnPlayer && match.TurnPlayer->Bot;
}

// Requiring the user's turn means the computer's reply has already landed, so one step back
// removes both moves.
bool BoardManager::canUndo() const {
    const core::MatchState& match = game().match();
    return practice() && !match.GameOver && !dropping_ && match.TurnPlayer == match.CurrentUser && !undo_.empty();
}

// Cells without a TokenCell are skipped, so undo() must walk the grid in the same order and skip
// the same ones for the looks to match up.
BoardManager::Snapshot BoardManager::snapshot() const {
    Snapshot s{theBoard, {}, moves_};
    for (const auto& row : cell)
        for (const TokenCell* c : row) {
            if (!c) continue;
            s.cells.push_back({c->isBlank, c->playerIndex, c->TokenImage ? c->TokenImage->sprite : blank,
                               c->Glow && c->Glow->activeSelf()});
        }
    return s;
}

// The turn needs no change: canUndo requires the user's turn, and the snapshot was taken on one.
// If the user starts, the first drop and its reply take moves_ from 0 to 2, and undo sets it back
// to 0.
bool BoardManager::undo() {
    if (!canUndo()) return false;
    Snapshot back = std::move(undo_.back());
    undo_.pop_back();
    theBoard = std::move(back.record);
    moves_ = back.moves;
    std::size_t i = 0;
    for (auto& row : cell)
        for (TokenCell* c : row) {
            if (!c || i >= back.cells.size()) continue;
            const CellLook& look = back.cells[i++];
            c->isBlank = look.isBlank;
            c->UpdateColor(look.sprite, look.playerIndex);
            // Brings back the highlight on the token that was newest at that point, which
            // beginDrop had switched off.
            if (look.glow)
                c->startAnimation();
            else
                c->stopAnimation();
        }
    log::info("Undo: back to move " + std::to_string(moves_));
    return true;
}

void BoardManager::onMakeBotAction() {
    MakeMove();
}

// The computer's counterpart of beginDrop. It takes no snapshot, since undo only returns to
// positions before the user's moves.
void BoardManager::MakeMove() {
    core::GameManager& gm = game();
    if (gm.match().GameOver || dropping_) return;
    // Easy is the one-ply search itself; the other levels choose through their players.
    const int col =
        levelPlayer_ ? levelPlayer_->chooseColumn(theBoard, State::O) : computerPlayer->getNextMove(theBoard).col;
    log::info("Computer Move " + std::to_string(col));
    stopTimer();
    stopAnimationForAll();
    if (col < 0) return;
    const int nextcell = _rules->getTopTokenInRow(theBoard, col);
    if (nextcell == -1) return;
    theBoard.makeMove(col, State::O);
    ++moves_;
    dropping_ = true;
    startRoutine(updateCell(nextcell, col, gm.match().Opponent->TokenHolder, gm.match().Opponent->ID));
}

// The token is taken by value because the coroutine goes on after its caller has returned and the
// caller's Drop may be gone.
engine::Routine BoardManager::updateCell(int nextcell, int col, resources::Sprite token, int playerindex) {
    const int rows = int(cell.size());
    // Paints and clears each cell above the landing one, from the top down. With 6 rows and
    // nextcell 2 it passes rows 5, 4 and 3, waiting at least 0.06 seconds in all.
    for (int r = rows - 1; r > nextcell; --r) {
        co_await engine::WaitSeconds{0.01};
        if (TokenCell* c = at(r, col)) c->UpdateColor(token);
        co_await engine::WaitSeconds{0.01};
        if (TokenCell* c = at(r, col)) c->UpdateColor(blank);
    }
    TokenCell* landing = at(nextcell, col);
    if (landing) {
        landing->isBlank = false;
        landing->startAnimation();
        landing->UpdateColor(token, playerindex);
    }
    // Cleared before the turn passes or the queue drains: drainQueue would not loop, and MakeMove
    // would return at once, while it is still set.
    dropping_ = false;
    core::GameManager& gm = game();
    if (gm.Sound() && landing)
        if (auto* source = landing->gameObject().getComponent<audio::AudioSource>()) {
            // A sound that fails to play must not stop the routine, or the turn change and the
            // queue below would never be reached.
            try {
                source->play();
            } catch (...) {
            }
        }

    // Online the local record does not decide the result; the server's winner or draw message
    // does.
    if (gm.match().Multiplayer) {
        drainQueue();
        co_return;
    }
    if (!theBoard.checkGameOver()) {
        ChangeTurn();
        co_return;
    }
    // X stands for the current user and O for the opponent; a finished game with neither as winner
    // is a draw.
    if (theBoard.winner == State::X) {
        gm.matchWriter().endWon(gm.match().CurrentUser->ID);
        winnerCell(theBoard.winCells);
    } else if (theBoard.winner == State::O) {
        gm.matchWriter().endWon(gm.match().Opponent->ID);
        winnerCell(theBoard.winCells);
    } else {
        drawn_ = true;
        if (WinnerText) WinnerText->text = texts::result::Draw;
        gm.matchWriter().endDrawn();
    }
    // Raised after the result is written to the match, so listeners can read it.
    core::BoardDelegate::GameFinish();
}

// What the game server announced while a token fell, in order, until the next drop begins.
void BoardManager::drainQueue() {
    // A queued move sets dropping_ and so ends the loop; the rest waits for that token's
    // updateCell. With turn, move, turn in the queue, the first turn is given, the move starts to
    // fall and the second turn stays.
    while (!queued_.empty() && !dropping_) {
        Queued next = std::move(queued_.front());
        // Removed before it is handled, so an entry that throws is not tried again.
        queued_.pop_front();
        try {
            if (const Drop* drop = std::get_if<Drop>(&next)) {
                // Checked again because a game end queued ahead of this move may have been carried
                // out since it arrived.
                if (!game().match().GameOver) beginDrop(*drop);
            } else {
                // Passing true stops the message from being put back at the end of the queue
                // behind later ones.
                handleServerMessage(std::get<messages::ServerMessage>(next), true);
            }
        } catch (const std::exception&) {
            // A move outside the board is dropped like any unreadable message.
        }
    }
}

// Offline only; online the turn moves when the server says so.
void BoardManager::ChangeTurn() {
    core::GameManager& gm = game();
    if (gm.match().GameOver || gm.match().Multiplayer) return;
    const core::MatchState& match = gm.match();
    gm.matchWriter().giveTurn(match.TurnPlayer == match.Opponent ? match.CurrentUser : match.Opponent);
    core::BoardDelegate::changeTurn();
    startTimer();
}

// Only shows the slider, and only online; offline games have no visible timer.
void BoardManager::startTimer() {
    if (timerSlider && game().match().Multiplayer) timerSlider->gameObject().setActive(true);
}

void BoardManager::stopTimer() {
    if (timerSlider) timerSlider->gameObject().setActive(false);
}

// Run before each drop, so that of the played tokens only the newest is highlighted.
void BoardManager::stopAnimationForAll() {
    for (auto& row : cell)
        for (TokenCell* c : row)
            if (c) c->stopAnimation();
}

void BoardManager::winnerCell(const std::vector<WinCell>& list) {
    const int rows = int(cell.size());
    for (const WinCell& w : list) {
        log::info("Row : " + std::to_string(w.row) + "    Column : " + std::to_string(w.column));
        // Winning cells count rows from the top, the grid from the bottom: with 6 rows, row 5
        // becomes grid row 0.
        if (TokenCell* c = at(rows - 1 - w.row, w.column)) c->setWinner();
    }
}

void BoardManager::onServerMessage(std::string, const messages::ServerMessage& message) {
    try {
        handleServerMessage(message);
    } catch (const std::exception&) {
        // A message the board cannot carry out ends there; what it already did stays done.
    }
}

void BoardManager::handleServerMessage(const messages::ServerMessage& message, bool waited) {
    core::GameManager& gm = game();
    const int me = gm.match().CurrentUser->ID;
    const auto* turn = std::get_if<messages::Turn>(&message);
    // A move is not among these because onSelectColumn queues it by itself while a token falls.
    const bool follows = turn || std::holds_alternative<messages::WinnerPlayer>(message) ||
                         std::holds_alternative<messages::DrawGame>(message);
    if (follows && !waited && (dropping_ || !queued_.empty())) {
        // It follows the move still falling: it waits its turn (the acknowledgement goes at once).
        if (turn && turn->player == me)
            if (auto* match = findService<core::OnlineMatch>()) match->TurnRecived();
        queued_.push_back(message);
        return;
    }
    if (turn) {
        if (turn->player == me) {
            if (!waited) // a turn that waited was acknowledged when it came
                if (auto* match = findService<core::OnlineMatch>()) match->TurnRecived();
            gm.matchWriter().giveTurn(gm.match().CurrentUser);
            log::info("My Turn");
        } else {
            gm.matchWriter().giveTurn(gm.match().Opponent);
            log::info("Opponent Turn");
        }
        core::BoardDelegate::changeTurn();
        startTimer();
    } else if (const auto* done = std::get_if<messages::MoveDone>(&message)) {
        // Any player id other than the user's is taken as the opponent.
        const auto& mover = done->player == me ? gm.match().CurrentUser : gm.match().Opponent;
        onSelectColumn(done->column, mover->TokenHolder, mover->ID);
    } else if (const auto* won = std::get_if<messages::WinnerPlayer>(&message)) {
        endWithWinner(*won);
    } else if (std::holds_alternative<messages::DrawGame>(message)) {
        drawn_ = true;
        if (WinnerText) WinnerText->text = texts::result::Draw;
        gm.matchWriter().endDrawn();
        core::BoardDelegate::GameFinish();
    }
}

// The winning cells, marked in order up to the first that is not on the board; then the winner and the end.
void BoardManager::endWithWinner(const messages::WinnerPlayer& won) {
    core::GameManager& gm = game();
    const int rows = int(cell.size());
    for (const messages::Cell& c : won.cells) {
        // The row is tested before the subtraction, so an extreme value from the server cannot
        // overflow it.
        TokenCell* t = c.row >= 0 && c.row < rows ? at(rows - 1 - c.row, c.column) : nullptr;
        if (!t) return;
        t->setWinner();
    }
    // An incomplete message leaves its cells marked but does not end the game.
    if (!won.complete) return;
    const core::MatchState& match = gm.match();
    gm.matchWriter().endWon(won.player == match.CurrentUser->ID ? match.CurrentUser->ID : match.Opponent->ID);
    core::BoardDelegate::GameFinish();
}

} // namespace talvine::board
