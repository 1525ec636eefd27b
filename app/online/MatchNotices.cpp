/*
 * Follows an online match through its server messages and puts into words the endings and dropped
 * tokens that would otherwise go unexplained. Each message updates a small record: whose turn it
 * is, whether that turn's time has run out, and how many moves were made. A later move, winner or
 * draw message is judged against this record, so the order of arrival matters. The resulting text
 * goes to a timed note and, when the match has ended, to the reason line as well.
 */
#include "online/MatchNotices.h"

#include <exception>

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"
#include "protocol/messages/MessageTags.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::online {

namespace tags = protocol::messages::tags;

void MatchNotices::onEnable() {
    if (Toast) Toast->setActive(false);
    if (Reason) Reason->text = "";
    subscribeUntilHidden(core::BoardDelegate::onServerMessage, &MatchNotices::onServerMessage);
}

void MatchNotices::show(const std::string& text) {
    if (!Toast || !ToastText) return;
    ToastText->text = text;
    Toast->setActive(true);
    // The hide timer of an earlier note goes first; otherwise a note shown 2 s after another would
    // vanish after 1.5 s instead of 3.5 s.
    cancelAllInvokes();
    invoke(ToastSeconds, [this] { Toast->setActive(false); });
}

void MatchNotices::setReason(const std::string& text, bool goodNews) {
    if (!Reason) return;
    Reason->text = text;
    Reason->color = goodNews ? GoodNewsColor : BadNewsColor;
}

void MatchNotices::onServerMessage(std::string, std::string msg) {
    try {
        core::GameManager& gm = *core::GameManager::getInstance();
        if (!gm.Multiplayer) return;
        auto message = protocol::messages::ServerMessage::parse(msg);
        if (!message) return;
        const int me = gm.CurrentUser->ID;
        if (message->is(tags::Turn)) {
            turnPlayer_ = message->integer("PLAYER");
            timeUp_ = false;
        } else if (message->is(tags::TimeValue)) {
            // The flag outlives this message, because only the move or winner message that follows
            // shows what the expired time led to.
            if (message->number("VALUE") <= 0) timeUp_ = true;
        } else if (message->is(tags::MoveDone)) {
            ++moves_;
            const int mover = message->integer("PLAYER");
            if (timeUp_ && mover == turnPlayer_)
                show(mover == me ? "Time is up! A token was dropped for you." : "Your opponent ran out of time.");
            timeUp_ = false;
        } else if (message->is(tags::WinnerPlayer)) {
            if (!message->records("CELL").empty()) return; // won by a line: the board shows it
            const int winner = message->integer("PLAYER");
            const bool won = winner == me;
            std::string why;
            // Example: player 7 is on turn with the time up. A win for 9 means 7 ran out of time;
            // a win for 7 means the other player left.
            if (timeUp_ && winner != turnPlayer_) // the turn player's time ran out a second time
                why = won ? "Your opponent ran out of time twice." : "You ran out of time twice.";
            else
                why = won ? "Your opponent has left the game." : "You left the game.";
            setReason(why, won);
            show(why);
        } else if (message->is(tags::DrawGame)) {
            const int cells = gm.CurrentBoard ? gm.CurrentBoard->Row * gm.CurrentBoard->Column : 42;
            // Without a board 42 cells are assumed, so a draw after 30 moves counts as stopped and
            // one after 42 as a full board.
            if (moves_ >= cells) return; // a full board: the board shows the draw
            const std::string why = "The game was stopped. Your stake is returned.";
            setReason(why, true);
            show(why);
        }
    } catch (const std::exception&) {
        // An unreadable message tells nothing.
    }
}

} // namespace talvine::online
