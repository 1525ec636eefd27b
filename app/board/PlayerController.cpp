#include "board/PlayerController.h"

#include "board/Player.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"

namespace talvine::board {

void PlayerController::onEnable() {
    // The colours are the same in every game; given now too, so a move the game server announces before
    // the seats are set up (a slow device) lands in its colour.
    giveTokens();
    subscribeUntilHidden(core::BoardDelegate::onStartGame, &PlayerController::onStartGame);
    subscribeUntilHidden(core::BoardDelegate::onChangeTurn, &PlayerController::onChangeTurn);
    subscribeUntilHidden(core::BoardDelegate::onGameOver, &PlayerController::onGameOver);
}

void PlayerController::giveTokens() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (gm) gm->matchWriter().dealTokens(gm->getTokenImage("Red"), gm->getTokenImage("Yellow"));
}

void PlayerController::onStartGame() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    giveTokens();
    const core::MatchState& match = gm->match();
    if (CurrentPlayer) CurrentPlayer->initPlayer(*match.CurrentUser, match.seatName(match.CurrentUser));
    if (Opponent) Opponent->initPlayer(*match.Opponent, match.seatName(match.Opponent));
    // A turn the game server gave while the board was still loading (a slow device) keeps its marker.
    if (gm->match().TurnPlayer && !gm->match().GameOver) markTurn();
}

void PlayerController::markTurn() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    if (CurrentPlayer) CurrentPlayer->StopTurn();
    if (Opponent) Opponent->StopTurn();
    const bool mine = gm->match().TurnPlayer == gm->match().CurrentUser;
    if (Player* seat = mine ? CurrentPlayer : Opponent) seat->StartTurn();
}

void PlayerController::onChangeTurn() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm) return;
    markTurn();
    if (gm->match().TurnPlayer && gm->match().TurnPlayer->Bot) startRoutine(makeBotAction());
}

engine::Routine PlayerController::makeBotAction() {
    co_await engine::WaitSeconds{1.0};
    core::BoardDelegate::makeBotTurn();
}

void PlayerController::onGameOver() {
    if (CurrentPlayer) CurrentPlayer->StopTurn();
    if (Opponent) Opponent->StopTurn();
}

} // namespace talvine::board
