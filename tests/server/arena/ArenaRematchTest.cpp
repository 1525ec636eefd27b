// Resigning, and the rematch offered after a game: between two real clients, settled on the real backend.
#include "ArenaFixture.h"

namespace talvine::test {
namespace {

using messages::EndReason;
using messages::RematchEnd;

// The three messages are fixed text sent as room chat, so they are written once and shared by the
// tests.
const std::string kResign = messages::write(messages::Resign{});
const std::string kAccept = messages::write(messages::Rematch{true});
const std::string kDecline = messages::write(messages::Rematch{false});

// Steps shared by the tests, in the order a game needs them: resigns ends a seated game, offered
// reads on to the offer, and closedFor reads how that offer ended. The ASSERTs inside the void
// helpers leave only the helper, so a test goes on after a failed one.
class ArenaRematch : public ArenaFixture {
public:
    // The game's end as both hear it: the winner, by the other's resignation.
    void resigns(Player& loser, Player& winner, const std::string& room) {
        loser->chat(room, kResign);
        for (Player* p : {&loser, &winner}) {
            auto won = read<messages::WinnerPlayer>((*p)->waitTag(tags::WinnerPlayer));
            ASSERT_TRUE(won);
            EXPECT_EQ(won->player, winner.account.id);
            EXPECT_EQ(won->reason, EndReason::Resigned);
            // A resignation wins without a line on the board, so there are no winning cells to
            // name.
            EXPECT_TRUE(won->cells.empty());
        }
    }
    // Both hear the settlement, then the offer.
    void offered(Player& a, Player& b) {
        for (Player* p : {&a, &b}) {
            EXPECT_NE((*p)->waitTag(tags::StakeSettled), "");
            auto offer = read<messages::RematchOffer>((*p)->waitTag(tags::RematchOffer));
            ASSERT_TRUE(offer);
            // The same 15 seconds are walked to the millisecond in AnOfferNobodyAnswersInTimeEnds;
            // the two must change together.
            EXPECT_EQ(offer->seconds, 15);
        }
    }
    // Returns a value, so it cannot use ASSERT: a missing message is recorded as a failure and a
    // default one is returned for the caller to compare.
    static messages::RematchClosed closedFor(Player& p) {
        auto closed = read<messages::RematchClosed>(p->waitTag(tags::RematchClosed));
        EXPECT_TRUE(closed) << "no REMATCH_CLOSED";
        return closed.value_or(messages::RematchClosed{});
    }
};

TEST_F(ArenaRematch, AResignationDuringEitherTurnLosesAtOnceAndIsSettledLikeAWin) {
    for (bool duringOwnTurn : {false, true}) {
        SCOPED_TRACE(duringOwnTurn ? "own turn" : "the other's turn");
        // New accounts in each round keep the balances and the history free of the round before.
        Player a = player(100), b = player(100);
        const std::string room = seat(a, b, 50);
        Player& first = firstTurn(a, b);
        Player& second = &first == &a ? b : a;
        Player& loser = duringOwnTurn ? first : second;
        Player& winner = &loser == &a ? b : a;
        resigns(loser, winner, room);
        ASSERT_TRUE(waitForHistory(winner));
        // Two stakes of 50 make 100, of which the winner is paid 90 as coin. The loser's deposit
        // of 100 is down by its stake to 50.
        EXPECT_EQ(balance(winner)["coin"], 90);
        EXPECT_EQ(balance(loser)["deposit_coin"], 50);
        // The result tells how the game ended, not how this player fared: the loser's entry reads
        // "won" too.
        EXPECT_EQ(history(loser)[0]["result"], "won");
        // A second resignation, or a move, after the end changes nothing.
        winner->chat(room, kResign);
        winner->chat(room, move(3));
        hall->advance(1000);
        EXPECT_EQ(balance(winner)["coin"], 90);
    }
}

TEST_F(ArenaRematch, ARematchAcceptedByBothIsANewGameAtTheSameStakeOpenedByTheOtherSide) {
    Player a = player(100, "Asha"), b = player(100, "Ravi");
    const std::string room = seat(a, b, 20);
    // Pointers, because the roles are used across two games: first opens and wins the first game,
    // then resigns the second one to second.
    Player* first = &firstTurn(a, b);
    Player* second = first == &a ? &b : &a;
    resigns(*second, *first, room);
    offered(a, b);
    a->chat(room, kAccept);
    a->chat(room, kAccept); // once is enough
    for (Player* p : {&a, &b}) {
        auto accepted = read<messages::RematchAccepted>((*p)->waitTag(tags::RematchAccepted));
        ASSERT_TRUE(accepted);
        EXPECT_EQ(accepted->player, a.account.id);
    }
    b->chat(room, kAccept);
    EXPECT_NE(a->waitTag(tags::StartDeal), "");
    EXPECT_NE(b->waitTag(tags::StartDeal), "");
    // The clock here moves only by hand, so it is advanced past the start of the new game before
    // the first turn is read.
    hall->advance(2000);
    auto turn = read<messages::Turn>(a->waitTag(tags::Turn));
    ASSERT_TRUE(turn);
    EXPECT_EQ(turn->player, second->account.id) << "who moved second moves first";
    EXPECT_NE(b->waitTag(tags::Turn), "");
    // The new game is played on a fresh board: a column the last game used is open again.
    (*second)->chat(room, move(3));
    auto done = read<messages::MoveDone>((*first)->waitTag(tags::MoveDone));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->player, second->account.id);
    resigns(*first, *second, room);
    // Waits for two history entries, so that both settlements are in before the balances are read.
    ASSERT_TRUE(waitForHistory(a, 2));
    // Each game settled on its own: a stake of 20 each time, 36 to each game's winner.
    EXPECT_EQ(balance(a)["deposit_coin"], 60);
    // Each player won one of the two games, so both end alike: 100 - 20 - 20 = 60 left of the
    // deposit, and 36 of the 40 staked in the game they won.
    EXPECT_EQ(balance(a)["coin"], 36);
    EXPECT_EQ(balance(b)["deposit_coin"], 60);
    EXPECT_EQ(balance(b)["coin"], 36);
    const auto h = history(a);
    ASSERT_EQ(h.size(), 2u);
    EXPECT_NE(h[0]["game_id"], h[1]["game_id"]);
    EXPECT_EQ(h[0]["room_id"], room);
    EXPECT_EQ(h[1]["room_id"], room);
    // And the rematch is offered again.
    EXPECT_NE(a->waitTag(tags::RematchOffer), "");
}

// What ends an offer, and who is named in its end.
TEST_F(ArenaRematch, AnOfferEndsOnADeclineOrALeaverAndTheOtherIsToldWhy) {
    enum class End { Decline, LeaveGame, LeaveRoom };
    for (End end : {End::Decline, End::LeaveGame, End::LeaveRoom}) {
        SCOPED_TRACE(static_cast<int>(end));
        Player a = player(100), b = player(100);
        const std::string room = seat(a, b, 10);
        Player& first = firstTurn(a, b);
        resigns(&first == &a ? b : a, first, room);
        offered(a, b);
        a->chat(room, kAccept);
        // In all three cases b ends the offer and is the one named; only the reason differs, and
        // the two ways of leaving share one. That a had already accepted changes neither.
        messages::RematchClosed expected{RematchEnd::Declined, b.account.id};
        switch (end) {
        case End::Decline:
            b->chat(room, kDecline);
            break;
        case End::LeaveGame:
            b->chat(room, messages::write(messages::LeaveGame{}));
            expected.reason = RematchEnd::Left;
            break;
        case End::LeaveRoom:
            b->roomOp(rooms::op::Leave, room);
            expected.reason = RematchEnd::Left;
            break;
        }
        // Only a is asked, since b may have left the room by now.
        EXPECT_EQ(closedFor(a), expected);
        // No game follows: an acceptance after the end changes nothing.
        b->chat(room, kAccept);
        a->chat(room, kAccept);
        // Gives a game wrongly started by the late acceptances time to show before the history is
        // counted.
        hall->advance(3000);
        EXPECT_EQ(history(a).size(), 1u);
    }
}

TEST_F(ArenaRematch, AnOfferNobodyAnswersInTimeEnds) {
    Player a = player(100), b = player(100);
    const std::string room = seat(a, b, 10);
    Player& first = firstTurn(a, b);
    resigns(&first == &a ? b : a, first, room);
    offered(a, b);
    a->chat(room, kAccept);
    EXPECT_NE(b->waitTag(tags::RematchAccepted), "");
    // One millisecond short of the 15 seconds. The clock has stood still since the offer, so a's
    // acceptance is shown not to end the wait early.
    hall->advance(14'999);
    // The 0.3 bounds the real time spent waiting for a message that should not come; the
    // hand-moved clock is not touched by it.
    EXPECT_EQ(b->waitTag(tags::RematchClosed, 0.3), "") << "not before its time";
    hall->advance(1);
    // Nobody in particular ended it, so the player named is 0, and the one who had accepted gets
    // the same message.
    for (Player* p : {&a, &b}) EXPECT_EQ(closedFor(*p), (messages::RematchClosed{RematchEnd::TimedOut, 0}));
    b->chat(room, kAccept);
    hall->advance(3000);
    EXPECT_EQ(history(a).size(), 1u) << "no game after the time";
}

TEST_F(ArenaRematch, APlayerWhoCannotPayTheStakeAgainEndsTheRematchAndBothAreTold) {
    // The deposit covers exactly one stake. After the first game the loser has nothing left, while
    // the winner has the 90 it was paid and could cover another 50.
    Player a = player(50), b = player(50);
    const std::string room = seat(a, b, 50);
    Player* first = &firstTurn(a, b);
    Player* second = first == &a ? &b : &a;
    resigns(*second, *first, room);
    offered(a, b);
    a->chat(room, kAccept);
    b->chat(room, kAccept);
    for (Player* p : {&a, &b})
        EXPECT_EQ(closedFor(*p), (messages::RematchClosed{RematchEnd::NoCoins, second->account.id}));
    ASSERT_TRUE(waitForHistory(a));
    // Had a second stake been kept from the winner, 40 would be left here instead of 90.
    EXPECT_EQ(balance(*first)["coin"], 90) << "nothing taken from the one who could pay";
    EXPECT_EQ(history(a).size(), 1u);
}

TEST_F(ArenaRematch, AGameLeftOrAPrivateTableEndsAsItShouldForARematch) {
    // A game won because the other left offers nothing.
    Player a = player(100), b = player(100);
    std::string room = seat(a, b, 10);
    Player& first = firstTurn(a, b);
    Player& second = &first == &a ? b : a;
    // Leaving ends the game as resigning does and is settled too, but the one who left is not
    // there to play again.
    second->chat(room, messages::write(messages::LeaveGame{}));
    EXPECT_NE(first->waitTag(tags::StakeSettled), "");
    EXPECT_EQ(first->waitTag(tags::RematchOffer, 0.5), "");

    // A private table offers one like a stake table, and plays it in the same room.
    Player host = player(100), friendly = player(100);
    // The last argument asks for the private table; the calls above leave it out.
    room = seat(host, friendly, 30, 2);
    Player& opener = firstTurn(host, friendly);
    Player& other = &opener == &host ? friendly : host;
    resigns(other, opener, room);
    offered(host, friendly);
    host->chat(room, kAccept);
    friendly->chat(room, kAccept);
    EXPECT_NE(host->waitTag(tags::StartDeal), "");
    EXPECT_NE(friendly->waitTag(tags::StartDeal), "");
    // The stake of 30 is taken once for each game: 100 - 30 - 30 = 40. Winnings are paid as coin,
    // so this holds whether the host won or lost the first game.
    EXPECT_EQ(balance(host)["deposit_coin"], 40);
}

} // namespace
} // namespace talvine::test
