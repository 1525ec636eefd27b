/*
 * Connects the Undo and Hint buttons to the board. hint starts a search and returns at once; the
 * column comes back on the main thread in onHint, which shows it only if the request still stands
 * and the board has not moved on. The counters request_, shown_ and said_ let a late result or
 * timer see that it has been overtaken, while update compares move counts to drop a hint or search
 * that is out of date.
 */
#include "board/PracticeHelp.h"

#include "board/BoardManager.h"
#include "board/HintSearch.h"
#include "board/TokenCell.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/MainQueue.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "rules/ComputerPlayer.h"

namespace talvine::board {

namespace texts = core::texts;

// Defined here because the header only declares HintSearch, and destroying the unique_ptr needs
// the full type.
PracticeHelp::PracticeHelp() = default;
PracticeHelp::~PracticeHelp() = default; // the search's thread stops and is joined here

void PracticeHelp::start() {
    const core::GameManager* gm = core::GameManager::getInstance();
    // An offline game whose opponent is not a Bot gets no help either.
    const bool practice = gm && !gm->match().Multiplayer && gm->match().Opponent && gm->match().Opponent->Bot;
    if (!practice) gameObject().setActive(false);
    if (HintMark) HintMark->setActive(false);
    if (Note) Note->text = "";
}

bool PracticeHelp::hintsAllowed() const {
    return board && board->level() != ComputerLevel::Hard;
}

void PracticeHelp::update() {
    if (!board) return;
    // A move (or an undo) makes the hint, and a search for it, out of date.
    if (searchedAt_ != board->moveCount()) {
        if (searching_) stopSearch();
        // Hiding sets shownColumn_ to -1, so later frames skip this although searchedAt_ still
        // differs.
        if (shownColumn_ >= 0) hideHint();
    }
    if (UndoButton) UndoButton->unavailable = !board->canUndo();
    if (HintButton) HintButton->unavailable = !hintsAllowed() || !board->acceptsInput() || searching_;
    if (HintCaption) HintCaption->text = searching_ ? texts::hintSearching : texts::hintMove;
}

void PracticeHelp::onDisable() {
    // Also frees the Hint button, which would otherwise stay unavailable when the help is shown
    // again.
    if (searching_) stopSearch();
}

void PracticeHelp::say(std::string_view why) {
    if (!Note) return;
    Note->text = why;
    // With one note at second 0 and another at second 2, the first timer fires at 3 holding 1
    // while said_ is 2, so the second note stays until its own timer at 5.
    const int said = ++said_;
    invoke(NoteSeconds, [this, said] {
        if (said == said_ && Note) Note->text = "";
    });
}

void PracticeHelp::undo() {
    if (!board) return;
    const core::MatchState& match = core::GameManager::getInstance()->match();
    if (board->undo()) {
        if (Note) Note->text = "";
        return;
    }
    // The board refused, so the first reason that applies is told, the finished game before the
    // others.
    if (match.GameOver)
        say(texts::gameIsOver);
    else if (board->computerThinking())
        say(texts::waitForComputer);
    else if (!board->dropping()) // a disc still falling: the next frame or two allow it
        say(texts::nothingToUndo);
}

void PracticeHelp::hint() {
    if (!board || searching_) return;
    const core::MatchState& match = core::GameManager::getInstance()->match();
    if (!hintsAllowed()) {
        say(texts::hintsOffInHard);
        return;
    }
    if (match.GameOver) {
        say(texts::gameIsOver);
        return;
    }
    if (!board->acceptsInput()) {
        if (!board->dropping()) say(board->computerThinking() ? texts::waitForComputer : texts::waitForYourTurn);
        return;
    }
    if (!search_) search_ = std::make_unique<HintSearch>();
    // The number travels with the callback, so onHint can tell this search's result from that of
    // an earlier one.
    const int request = ++request_;
    searching_ = true;
    searchedAt_ = board->moveCount();
    // The position is built here and copied into the search's job, so the search thread does not
    // read the board itself.
    search_->find(positionFor(board->theBoard, State::X),
                  engine::onMainThread(engine().mainQueue(), engine::Callback<void(int)>(*this, [this, request](int c) {
                                           onHint(request, c);
                                       })));
}

void PracticeHelp::onHint(int request, int column) {
    if (request != request_ || !searching_) return; // a search given up since
    searching_ = false;
    // The result may arrive after a move but before update has noticed it, so the move count is
    // compared here too.
    if (!board || searchedAt_ != board->moveCount() || !board->acceptsInput() || column < 0) return;
    log::info("Hint: column " + std::to_string(column + 1));
    shownColumn_ = column;
    if (HintMark && !board->cell.empty() && column < int(board->cell[0].size()) && board->cell[0][column]) {
        // Only x is taken, from the cell in row 0, so the mark keeps its own height.
        HintMark->position.x = board->cell[0][column]->gameObject().position.x;
        HintMark->setActive(true);
    }
    const int shown = ++shown_;
    invoke(HintSeconds, [this, shown] {
        if (shown == shown_) hideHint();
    });
}

void PracticeHelp::hideHint() {
    shownColumn_ = -1;
    // Puts the hidden hint's timer out of action, so it cannot take down a later hint early.
    ++shown_;
    if (HintMark) HintMark->setActive(false);
}

void PracticeHelp::stopSearch() {
    searching_ = false;
    // cancel cannot call back a result already queued for the main thread; the new number makes
    // onHint ignore it.
    ++request_;
    if (search_) search_->cancel();
}

} // namespace talvine::board
