#include "board/PlayerController.h"

#include "board/Player.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"

namespace talvine {

void PlayerController::onEnable() {
    BoardDelegate::onStartGame.subscribe(BoardDelegate::StartGame::of(this, &PlayerController::onStartGame));
    BoardDelegate::onChangeTurn.subscribe(BoardDelegate::ChangeTurn::of(this, &PlayerController::onChangeTurn));
    BoardDelegate::onGameOver.subscribe(BoardDelegate::GameOver::of(this, &PlayerController::onGameOver));
}

void PlayerController::onDisable() {
    BoardDelegate::onStartGame.unsubscribe(BoardDelegate::StartGame::of(this, &PlayerController::onStartGame));
    BoardDelegate::onChangeTurn.unsubscribe(BoardDelegate::ChangeTurn::of(this, &PlayerController::onChangeTurn));
    BoardDelegate::onGameOver.unsubscribe(BoardDelegate::GameOver::of(this, &PlayerController::onGameOver));
}

void PlayerController::onStartGame() {
    GameManager* gm = GameManager::getInstance();
    if (!gm) return;
    gm->CurrentUser->TokenHolder = gm->getTokenImage("Red");
    gm->Opponent->TokenHolder = gm->getTokenImage("Yellow");
    if (CurrentPlayer) CurrentPlayer->initPlayer(*gm->CurrentUser);
    if (Opponent) Opponent->initPlayer(*gm->Opponent);
}

void PlayerController::onChangeTurn() {
    GameManager* gm = GameManager::getInstance();
    if (!gm) return;
    if (CurrentPlayer) CurrentPlayer->StopTurn();
    if (Opponent) Opponent->StopTurn();
    const bool mine = gm->TurnPlayer == gm->CurrentUser;
    if (Player* seat = mine ? CurrentPlayer : Opponent) seat->StartTurn();
    if (gm->TurnPlayer && gm->TurnPlayer->Bot) startRoutine(makeBotAction());
}

engine::Routine PlayerController::makeBotAction() {
    co_await engine::WaitSeconds{1.0};
    BoardDelegate::makeBotTurn();
}

void PlayerController::onGameOver() {
    if (CurrentPlayer) CurrentPlayer->StopTurn();
    if (Opponent) Opponent->StopTurn();
}

} // namespace talvine
