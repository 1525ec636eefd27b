// Matchmaking at a stake by rating, and the ratings a settlement brings back, against a scripted backend
// that gives each player the rating the test names.
#include <gtest/gtest.h>

#include "ScriptedBackend.h"
#include "protocol/messages/MessageTags.h"
#include "protocol/messages/PlayerMessage.h"
#include "protocol/messages/ServerMessage.h"

namespace talvine::test {
namespace {

namespace messages = protocol::messages;
namespace tags = protocol::messages::tags;

constexpr int kFee = 50;

template <class M> std::optional<M> read(const std::string& text) {
    auto message = messages::readServerMessage(text);
    if (!message || !std::holds_alternative<M>(*message)) return std::nullopt;
    return std::get<M>(*message);
}

class ArenaMatchmaking : public ScriptedArenaFixture {
public:
    // Waits alone at the stake as the app does when no one is there: a room of one's own, joined,
    // subscribed, the game asked for. Returns its id.
    static std::string waitAlone(ArenaClient& c) {
        auto created = c.create(kFee, 1);
        EXPECT_EQ(created.code, 0) << created.error;
        std::string room = created.room ? created.room->id : "";
        EXPECT_EQ(c.roomOp(rooms::op::Join, room).code, 0);
        EXPECT_EQ(c.roomOp(rooms::op::Subscribe, room).code, 0);
        c.chat(room, messages::write(messages::GameRequest{"P", ""}));
        EXPECT_NE(c.waitTag(tags::RoomInfo), "");
        return room;
    }
    // The room a waiting player is sent to; "" when none comes within a short real-time bound.
    static std::string sentTo(ArenaClient& c, double seconds = 5) {
        auto found = read<messages::MatchFound>(c.waitTag(tags::MatchFound, seconds));
        return found ? found->room : "";
    }
    // Goes where it was sent, as the app does: leaves its own room, joins and asks for the game there.
    static void go(ArenaClient& c, const std::string& own, const std::string& room) {
        c.roomOp(rooms::op::Leave, own);
        ASSERT_EQ(c.roomOp(rooms::op::Join, room).code, 0);
        ASSERT_EQ(c.roomOp(rooms::op::Subscribe, room).code, 0);
        c.chat(room, messages::write(messages::GameRequest{"P", ""}));
    }
};

TEST_F(ArenaMatchmaking, PlayersWaitingAtOneStakeMeetTheClosestRatingWithinTheBand) {
    auto p1200 = rated(1, 1200), p1900 = rated(2, 1900), p1250 = rated(3, 1250), p1950 = rated(4, 1950);
    const std::string r1200 = waitAlone(*p1200), r1900 = waitAlone(*p1900);
    const std::string r1250 = waitAlone(*p1250), r1950 = waitAlone(*p1950);
    hall->advance(1000); // the next pass over the waiting players
    // Who came later goes to who waited longer.
    EXPECT_EQ(sentTo(*p1250), r1200);
    EXPECT_EQ(sentTo(*p1950), r1900);
    go(*p1250, r1250, r1200);
    go(*p1950, r1950, r1900);
    for (ArenaClient* c : {p1200.get(), p1900.get(), p1250.get(), p1950.get()})
        EXPECT_NE(c->waitTag(tags::StartDeal), "") << "both games start";
    EXPECT_EQ(p1250->roomOp(rooms::op::Join, r1250).code, rooms::code::NotFound) << "the room left behind is gone";
    EXPECT_EQ(sentTo(*p1200, 0.3), "") << "nobody is sent away from a room they wait in";
}

TEST_F(ArenaMatchmaking, ANewcomerJoinsTheClosestWaitingRatingItsBandTakesIn) {
    auto low = rated(1, 1200), high = rated(2, 1380);
    waitAlone(*low);
    const std::string highRoom = waitAlone(*high);
    auto newcomer = rated(3, 1300);
    auto joined = newcomer->joinByProperties(kFee, 1);
    ASSERT_EQ(joined.code, 0) << joined.error;
    EXPECT_EQ(joined.room->id, highRoom) << "80 away beats 100 away";
    auto far = rated(4, 1550);
    EXPECT_EQ(far->joinByProperties(kFee, 1).code, rooms::code::NotFound) << "350 away: outside every band yet";
    auto unrated = rated(5); // the backend gives no rating: the starting one, 1500
    EXPECT_EQ(unrated->joinByProperties(kFee, 1).code, rooms::code::NotFound);
    auto nearStart = rated(6, 1290);
    EXPECT_EQ(nearStart->joinByProperties(kFee, 1).code, 0) << "90 from the one left waiting";
}

// The band that counts is the longer waiter's: a newcomer far away in rating meets them as soon as their
// own wait has widened enough.
TEST_F(ArenaMatchmaking, ALoneLowAndALoneHighRatingMeetOnlyOnceTheBandHasWidened) {
    auto low = rated(1, 1200);
    const std::string lowRoom = waitAlone(*low);
    hall->advance(50'000); // the low one's band: 600
    auto high = rated(2, 1900);
    EXPECT_EQ(high->joinByProperties(kFee, 1).code, rooms::code::NotFound);
    const std::string highRoom = waitAlone(*high);
    hall->advance(9'000);
    EXPECT_EQ(sentTo(*high, 0.3), "") << "690 wide after 59 seconds: 700 apart is outside";
    hall->advance(1'000);
    EXPECT_EQ(sentTo(*high), lowRoom);
    go(*high, highRoom, lowRoom);
    EXPECT_NE(low->waitTag(tags::StartDeal), "");
}

TEST_F(ArenaMatchmaking, ASeatKeptForAMatchedPlayerIsGivenToNoOneElseUntilTheyCannotCome) {
    auto a = rated(1, 1500), b = rated(2, 1510);
    const std::string aRoom = waitAlone(*a);
    hall->advance(1); // b waits later
    waitAlone(*b);
    hall->advance(1000);
    ASSERT_EQ(sentTo(*b), aRoom);
    auto other = rated(3, 1505);
    EXPECT_EQ(other->joinByProperties(kFee, 1).code, rooms::code::NotFound) << "both are spoken for";
    EXPECT_EQ(other->roomOp(rooms::op::Join, aRoom).code, rooms::code::Full);
    // Not come within the seat's time: the two still wait and are matched again.
    hall->advance(10'000);
    EXPECT_EQ(sentTo(*b), aRoom);
    EXPECT_EQ(other->roomOp(rooms::op::Join, aRoom).code, rooms::code::Full);
    // Gone for good: the seat is free at once.
    b->call([] {
        rooms::Request r;
        r.op = std::string(rooms::op::Disconnect);
        return r;
    }());
    auto joined = other->joinByProperties(kFee, 1);
    ASSERT_EQ(joined.code, 0) << joined.error;
    EXPECT_EQ(joined.room->id, aRoom);
}

TEST_F(ArenaMatchmaking, TheNewRatingsOfASettledGameReachTheRoom) {
    auto a = rated(1, 1500), b = rated(2, 1500);
    const std::string room = waitAlone(*a);
    ASSERT_EQ(b->joinByProperties(kFee, 1).code, 0);
    ASSERT_EQ(b->roomOp(rooms::op::Subscribe, room).code, 0);
    b->chat(room, messages::write(messages::GameRequest{"P", ""}));
    EXPECT_NE(a->waitTag(tags::StartDeal), "");
    b->chat(room, messages::write(messages::Resign{}));
    auto settled = read<messages::StakeSettled>(a->waitTag(tags::StakeSettled));
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->winner, 1);
    EXPECT_EQ(settled->ratings, (std::vector<messages::PlayerRating>{{1, 1512, 12}, {2, 1488, -12}}));
}

} // namespace
} // namespace talvine::test
