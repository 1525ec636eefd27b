// A game's start whose answer is lost: sent again with the same game id, the stakes taken once; a start
// answered only after the players stopped waiting gives the stakes back.
#include <gtest/gtest.h>

#include "ArenaFixture.h"
#include "LossyBackend.h"

namespace talvine::test {
namespace {

class StartRepeat : public ArenaFixture {
public:
    void SetUp() override { startArena(settings(), {}, relay.port()); }
    void TearDown() override { hall.reset(); } // settles what it holds through the relay while it lives
    virtual arena::Settings settings() { return relaxed(); }

    // Moves the arena's clock in steps until predicate holds (a retry is armed only once the lost answer
    // has come back to the arena's thread).
    template <class Predicate> bool advancingUntil(Predicate&& predicate) {
        return eventually(std::forward<Predicate>(predicate), std::chrono::seconds(20), [&] { hall->advance(250); });
    }

    LossyBackend relay{backend.port()};
};

TEST_F(StartRepeat, AStartWithoutAnAnswerIsSentAgainWithItsIdAndTakesTheStakesOnce) {
    struct Case {
        const char* what;
        int lost;    // answers lost after the backend took the stakes
        int refused; // calls answered 503 before reaching it
    };
    for (const Case& c : {Case{"answers lost", 2, 0}, Case{"503 answers", 0, 2}}) {
        SCOPED_TRACE(c.what);
        Player a = player(100, "Asha"), b = player(100, "Ravi");
        const std::string room = joinedNotAsked(a, b, 40);
        const int before = relay.calls("game/start");
        relay.loseAnswers("game/start", c.lost);
        relay.refuse("game/start", c.refused);
        b->chat(room, gameRequest("Ravi"));
        ASSERT_TRUE(advancingUntil([&] { return relay.calls("game/start") >= before + 3; }));
        EXPECT_NE(a->waitTag(tags::StartDeal), "");
        EXPECT_NE(b->waitTag(tags::StartDeal), "");
        const auto starts = relay.bodies("game/start");
        ASSERT_EQ(starts.size(), static_cast<std::size_t>(before + 3)) << "no start after the one answered";
        for (std::size_t i = before + 1; i < starts.size(); ++i) EXPECT_EQ(starts[i], starts[before]);
        EXPECT_EQ(balance(a)["deposit_coin"], 60) << "one stake taken";
        EXPECT_EQ(balance(b)["deposit_coin"], 60);

        // The game goes on as any: a resignation settles it once.
        a->chat(room, R"({"TAG":"RESIGN"})");
        EXPECT_NE(b->waitTag(tags::StakeSettled), "");
        ASSERT_EQ(history(a).size(), 1u);
        EXPECT_EQ(balance(a)["deposit_coin"], 60);
        EXPECT_EQ(balance(b)["deposit_coin"].get<int>() + balance(b)["coin"].get<int>(), 60 + 72) << "pot less 10 %";
    }
}

// A finish answered 503 (the backend without its database) is in doubt, not refused: it is sent again.
TEST_F(StartRepeat, AFinishAnswered503IsSentAgain) {
    Player a = player(100, "Asha"), b = player(100, "Ravi");
    const std::string room = seat(a, b, 40);
    relay.refuse("game/finish", 1);
    a->chat(room, R"({"TAG":"RESIGN"})");
    EXPECT_NE(b->waitTag(tags::WinnerPlayer), "");
    ASSERT_TRUE(advancingUntil([&] { return relay.calls("game/finish") >= 2; }));
    EXPECT_NE(b->waitTag(tags::StakeSettled), "");
    EXPECT_EQ(history(b).at(0)["result"], "won");
}

class SlowStart : public StartRepeat {
public:
    arena::Settings settings() override {
        arena::Settings s = relaxed();
        s.startWaitSeconds = 5;
        return s;
    }
};

TEST_F(SlowStart, AStartAnsweredAfterThePlayersStoppedWaitingGivesTheStakesBack) {
    Player a = player(100, "Asha"), b = player(100, "Ravi");
    const std::string room = joinedNotAsked(a, b, 40);
    relay.loseAnswers("game/start", 1000);
    b->chat(room, gameRequest("Ravi"));
    // The relay counts the call when it passes it on; the backend takes the stakes a moment later.
    ASSERT_TRUE(eventually([&] { return relay.calls("game/start") >= 1 && balance(a)["deposit_coin"] == 60; }))
        << "the backend took the stakes; the arena does not know it";
    for (int ms = 0; ms <= 5000; ms += 250) hall->advance(250);
    for (Player* p : {&a, &b}) {
        std::optional<rooms::ServiceFrame> f;
        while ((f = (*p)->next()) && f->ev != rooms::event::RoomClosed) EXPECT_NE(f->text, "START_DEAL");
        ASSERT_TRUE(f) << "the players are told the game could not start";
        EXPECT_NE(f->text.find("could not start"), std::string::npos) << f->text;
    }
    relay.loseAnswers("game/start", 0); // the backend is heard again
    ASSERT_TRUE(advancingUntil([&] { return history(a).size() >= 1; }));
    EXPECT_EQ(history(a)[0]["result"], "abandoned");
    EXPECT_EQ(relay.calls("game/finish"), 1) << "settled once";
    EXPECT_EQ(balance(a)["deposit_coin"], 100);
    EXPECT_EQ(balance(b)["deposit_coin"], 100);
}

} // namespace
} // namespace talvine::test
