/*
 * Rebuilds both texts from the match state on every update, so no event has to announce a change
 * of turn. Either text may be absent without stopping the other.
 */
#include "board/TurnLine.h"

#include "board/BoardManager.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "platform/ui/Text.h"
#include "rules/ComputerLevel.h"

namespace talvine::board {

namespace texts = core::texts;

void TurnLine::update() {
    const core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || !board) return;
    const core::MatchState& match = gm->match();
    const bool computer = !match.Multiplayer && match.Opponent && match.Opponent->Bot;
    if (Game)
        Game->text = match.Multiplayer ? std::string(texts::onlineGame)
                     : computer        ? texts::practiceLevel(levelName(board->level()))
                                       : std::string(texts::twoPlayersGame);
    if (!Turn) return;
    // The order matters: a finished game may still have a TurnPlayer, and the null test must come
    // before Bot is read. With two players on one device the last branch names both seats, the
    // user's own included.
    if (match.GameOver)
        Turn->text = "";
    else if (!match.TurnPlayer)
        Turn->text = texts::getReady;
    else if (match.TurnPlayer->Bot)
        Turn->text = texts::computerThinking;
    else if (match.TurnPlayer == match.CurrentUser && (computer || match.Multiplayer))
        Turn->text = texts::yourTurn;
    else
        Turn->text = texts::seatTurn(match.seatName(match.TurnPlayer));
}

} // namespace talvine::board
