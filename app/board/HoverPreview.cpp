/*
 * Works the preview out afresh on each update: the pointer is tested against the screen, the cell
 * it hits gives a column, the column gives a landing row, and the ghost moves there with the turn
 * player's token. A step that fails goes to hide, which resets the column and the ghost together.
 */
#include "board/HoverPreview.h"

#include "board/BoardManager.h"
#include "board/TokenCell.h"
#include "core/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Input.h"

namespace talvine::board {

void HoverPreview::hide() {
    column_ = -1;
    if (Ghost) Ghost->gameObject().setActive(false);
}

void HoverPreview::update() {
    const core::GameManager* gm = core::GameManager::getInstance();
    const auto point = ui::pointer();
    if (!gm || !board || !Ghost || !point || !board->acceptsInput() || !board->_rules) return hide();
    const engine::GameObject* hit = ui::hitTest(engine(), *point);
    const TokenCell* over = hit ? hit->getComponent<TokenCell>() : nullptr;
    if (!over) return hide();
    // Only the column of the cell under the pointer counts: pointing at the top of an empty column
    // previews row 0.
    const int row = board->_rules->getTopTokenInRow(board->theBoard, over->column);
    if (row < 0 || row >= int(board->cell.size()) || !board->cell[row][over->column]) return hide();
    column_ = over->column;
    Ghost->setSprite(gm->match().TurnPlayer->TokenHolder);
    Ghost->opacity = Opacity;
    Ghost->gameObject().position = board->cell[row][over->column]->gameObject().position;
    Ghost->gameObject().setActive(true);
}

} // namespace talvine::board
