/*
 * Turns the game server's messages into notes for the player. Turn and timer messages only set
 * turnPlayer_ and timeUp_; the move that follows decides whether a time-up note appears. Messages
 * that end the game go through ended(), which puts the same text over the board and on the result
 * panel.
 */
#include "online/MatchNotices.h"

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace talvine::online {

namespace texts = core::texts;

namespace messages = protocol::messages;
using messages::EndReason;

void MatchNotices::onEnable() {
    if (Toast) Toast->setActive(false);
    if (Reason) Reason->text = "";
    subscribeUntilHidden(core::BoardDelegate::onServerMessage, &MatchNotices::onServerMessage);
}

void MatchNotices::show(const std::string& text) {
    if (!Toast || !ToastText) return;
    ToastText->text = text;
    Toast->setActive(true);
    // The former note's timer must go first: with notes at 0 s and 2 s it would hide the second at
    // 3.5 s, whereas now that one stays until 5.5 s.
    cancelAllInvokes();
    invoke(ToastSeconds, [this] { Toast->setActive(false); });
}

void MatchNotices::setReason(const std::string& text, bool goodNews) {
    if (!Reason) return;
    Reason->text = text;
    Reason->color = goodNews ? GoodNewsColor : BadNewsColor;
}

void MatchNotices::onServerMessage(std::string, const messages::ServerMessage& message) {
    core::GameManager* gm = core::GameManager::getInstance();
    if (!gm || !gm->match().Multiplayer) return;
    const int me = gm->match().CurrentUser->ID;
    if (const auto* turn = std::get_if<messages::Turn>(&message)) {
        turnPlayer_ = turn->player;
        timeUp_ = false;
    } else if (const auto* tick = std::get_if<messages::TimeValue>(&message)) {
        if (tick->seconds <= 0) timeUp_ = true;
    } else if (const auto* done = std::get_if<messages::MoveDone>(&message)) {
        // Say player 7 has the turn and the timer reaches 0: a move done by 7 shows the note, one
        // by another player does not. Either way the flag is then cleared.
        if (timeUp_ && done->player == turnPlayer_)
            show(done->player == me ? texts::board::TimeUp : texts::board::OpponentTimeUp);
        timeUp_ = false;
    } else if (const auto* won = std::get_if<messages::WinnerPlayer>(&message)) {
        if (won->complete) ended(won->player == me, won->reason);
    } else if (const auto* drawn = std::get_if<messages::DrawGame>(&message)) {
        ended(false, drawn->reason);
    }
}

// A game played to its end says nothing here: the board shows the line or the draw.
void MatchNotices::ended(bool won, EndReason why) {
    std::string text;
    bool goodNews = won;
    switch (why) {
    case EndReason::Played:
        // Reason keeps the blank text onEnable() gave it.
        return;
    case EndReason::Left:
        text = won ? texts::board::OpponentLeft : texts::board::YouLeft;
        break;
    case EndReason::OutOfTime:
        text = won ? texts::board::OpponentTimedOut : texts::board::YouTimedOut;
        break;
    case EndReason::Resigned:
        text = won ? core::texts::OpponentResigned : core::texts::YouResigned;
        break;
    case EndReason::Stopped:
        text = texts::board::Stopped;
        // A stopped game can come as a draw, where won is false, yet it is still shown in the
        // good-news colour.
        goodNews = true;
        break;
    }
    setReason(text, goodNews);
    show(text);
}

} // namespace talvine::online
