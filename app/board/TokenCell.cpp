/*
 * Keeps the picture, highlight and owner of a single board position and turns a tap into a move
 * request. A tap places nothing by itself: offline it raises an event with the column and the
 * player to move, online it goes to the match service.
 */
#include "board/TokenCell.h"

#include <nlohmann/json.hpp>

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/OnlineMatch.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"

namespace talvine::board {

void TokenCell::initCell(int r, int c) {
    isBlank = true;
    row = r;
    column = c;
    // No player has -1 here: the cell belongs to nobody until the two-argument UpdateColor names
    // an owner.
    playerIndex = -1;
    if (SelectedCircle) SelectedCircle->setActive(false);
}

void TokenCell::UpdateColor(const resources::Sprite& sprite) {
    if (TokenImage) TokenImage->setSprite(sprite);
}

// The one-argument overload changes the picture and leaves the owner as it was. Neither overload
// touches isBlank.
void TokenCell::UpdateColor(const resources::Sprite& sprite, int player) {
    UpdateColor(sprite);
    playerIndex = player;
}

void TokenCell::startAnimation() {
    if (Glow) Glow->setActive(true);
}

void TokenCell::stopAnimation() {
    if (Glow) Glow->setActive(false);
}

void TokenCell::setWinner() {
    if (SelectedCircle) SelectedCircle->setActive(true);
}

void TokenCell::clickOnCell() {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || gm->match().GameOver) return;
    const auto& turn = gm->match().TurnPlayer;
    if (!gm->match().Multiplayer) {
        // Taps are ignored while the computer is to move or before a turn has been given out.
        if (!turn || turn->Bot) return;
        onSelectColumn.raise(column, turn->TokenHolder, turn->ID);
        return;
    }
    // Online the game server decides whether the move stands; the token drops when it says so.
    if (turn && turn == gm->match().CurrentUser)
        if (auto* match = findService<core::OnlineMatch>()) match->MakeMove(column);
}

void TokenCell::onGameOver() {
    // The highlight goes out when the game ends, while the winning mark stays.
    stopAnimation();
}

void TokenCell::onEnable() {
    subscribeUntilHidden(core::BoardDelegate::onGameOver, &TokenCell::onGameOver);
}

void TokenCell::describe(nlohmann::json& out) const {
    out["row"] = row;
    out["column"] = column;
    out["isBlank"] = isBlank;
    out["playerIndex"] = playerIndex;
}

} // namespace talvine::board
