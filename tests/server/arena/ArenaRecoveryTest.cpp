// Link recovery on the hand-advanced clock: a cut link keeps its session and seat for the allowance, and a
// resume delivers every frame sent meanwhile exactly once and in order; past the allowance the game is lost.
#include "ArenaFixture.h"

namespace talvine::test {
namespace {

using messages::EndReason;

std::string chatLine(const Player& from, const std::string& text) {
    return messages::write(messages::Chat{"Player", text, from.account.id}); // the account's name, as relayed
}

class CutLink : public ArenaFixture, public ::testing::WithParamInterface<int> {};

TEST_P(CutLink, AResumeDeliversEveryMissedFrameOnceAndInOrder) {
    const int seconds = GetParam();
    Player a = player(), b = player();
    const std::string room = seat(a, b, 10);
    Player& mover = firstTurn(a, b);
    Player& cut = &mover == &a ? b : a;
    mover->chat(room, move(3));
    ASSERT_NE(cut->waitTag(tags::MoveDone), "");
    ASSERT_NE(mover->waitTag(tags::MoveDone), "");
    // Read everything the cut player was sent so far, then cut its link.
    while (cut->next(0.2)) {
    }
    const std::uint64_t before = cut->lastSeq;
    cut->cut();
    ASSERT_TRUE(linkIs(cut, false));

    // While it is away: chat lines from the other player, spread over the time away.
    std::vector<std::string> lines;
    for (int i = 0; i < 4; ++i) {
        lines.push_back(chatLine(mover, "line " + std::to_string(i)));
        mover->chat(room, lines.back());
        hall->advance(seconds * 1000 / 4);
    }
    hall->advance(seconds * 1000 - seconds * 1000 / 4 * 4);

    cut->open(hall->port());
    auto back = cut->recover();
    ASSERT_EQ(back.code, rooms::code::Recovered) << back.error;
    std::vector<std::uint64_t> after;
    std::vector<std::string> heard;
    cut->seqs.clear();
    while (auto f = cut->next(0.3)) {
        if (f->ev == rooms::event::Chat && f->sender == mover.id()) heard.push_back(f->text);
    }
    ASSERT_FALSE(cut->seqs.empty());
    for (std::size_t i = 0; i < cut->seqs.size(); ++i)
        EXPECT_EQ(cut->seqs[i], before + 1 + i) << "every frame once, in order";
    EXPECT_EQ(heard, lines);
    // The seat is still its own: it is its turn, and its move counts.
    cut->chat(room, move(4));
    auto done = read<messages::MoveDone>(mover->waitTag(tags::MoveDone));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->player, cut.account.id);
}

INSTANTIATE_TEST_SUITE_P(Seconds, CutLink, ::testing::Values(5, 60, 119));

TEST_F(ArenaFixture, ALinkNotBackWithinTheAllowanceLosesTheGameSettledOnce) {
    Player a = player(), b = player();
    const std::string room = seat(a, b, 50);
    Player& stays = firstTurn(a, b);
    Player& gone = &stays == &a ? b : a;
    gone->cut();
    ASSERT_TRUE(linkIs(gone, false));
    hall->advance(119'000);
    stays->seen.clear();
    hall->advance(2'000); // 121 s
    auto won = read<messages::WinnerPlayer>(stays->waitTag(tags::WinnerPlayer));
    ASSERT_TRUE(won);
    EXPECT_EQ(won->player, stays.account.id);
    EXPECT_EQ(won->reason, EndReason::Left) << "a link not back in time leaves the game";
    gone->open(hall->port());
    EXPECT_EQ(gone->recover().code, rooms::code::ConnectionError) << "the session is over";
    ASSERT_TRUE(waitForHistory(stays));
    hall->advance(60'000);
    EXPECT_EQ(balance(stays)["coin"], 90);
    EXPECT_EQ(balance(gone)["deposit_coin"], 50);
    EXPECT_EQ(history(gone).size(), 1u);
}

} // namespace
} // namespace talvine::test
