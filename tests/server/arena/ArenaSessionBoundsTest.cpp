// What a logged-in client cannot stretch or fake: the frames kept and queued for it (its session ends at
// their bounds), the name it is shown by, its login once the backend has revoked it, and a fresh request
// allowance for each new link.
#include <boost/system/system_error.hpp>

#include "ArenaFixture.h"

namespace talvine::test {
namespace {

constexpr std::uint64_t kFarBeyond = 9007199254740992; // 2^53: past any frame a session is sent

rooms::Request ackOf(std::uint64_t seq) {
    rooms::Request r;
    r.op = std::string(rooms::op::Ack);
    r.seq = seq;
    return r;
}

rooms::Request lobby() {
    rooms::Request r;
    r.op = std::string(rooms::op::Lobby);
    return r;
}

// A client stops reading and sends its own chat lines, each followed by an acknowledgement: beyond the
// last frame sent (refused), or of exactly the last one (accepted, though it read none). Either way what
// the arena keeps for it or queues on its link reaches a bound and the session ends.
TEST_F(ArenaFixture, AClientThatDoesNotReadItsFramesIsEndedAtTheirBound) {
    struct Case {
        const char* what;
        bool beyond;
        std::size_t frames, bytes, outbox;
        int lines; // sent at most
    };
    const std::size_t k64 = 65536, large = std::size_t{1} << 30;
    const Case cases[] = {
        {"acknowledges beyond: the frames kept", true, 64, large, large, 200},
        {"acknowledges beyond: the bytes kept", true, 100000, k64, large, 200},
        {"acknowledges unread frames: the outbox", false, 100000, k64, k64, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto s = relaxed();
        s.maxUnackedFrames = c.frames;
        s.maxUnackedBytes = c.bytes;
        s.maxOutboxBytes = c.outbox;
        startArena(s);
        Player a = player(0);
        a.client = std::make_unique<ArenaClient>(hall->port(), 4096); // the kernel holds little for it
        ASSERT_EQ(a->connect(a.id(), a.account.token).code, 0);
        const std::string room = a->create(0, 2).room->id;
        ASSERT_EQ(a->roomOp(rooms::op::Join, room).code, 0);
        ASSERT_EQ(a->roomOp(rooms::op::Subscribe, room).code, 0);
        // Refused, and nothing else: the session goes on.
        a->send(ackOf(kFarBeyond));
        auto refused = a->next();
        ASSERT_TRUE(refused);
        EXPECT_EQ(refused->code, rooms::code::BadRequest) << refused->error;
        ASSERT_EQ(a->call(lobby()).code, 0);

        const std::string line = messages::write(messages::Chat{"Asha", std::string(900, 'x'), a.account.id});
        std::uint64_t last = a->lastSeq;
        const auto ended = [&] {
            std::size_t sessions = 1;
            hall->inside([&] { sessions = hall->service().sessionCount(); });
            return sessions == 0;
        };
        int sent = 0;
        bool dropped = false;
        try {
            for (; sent < c.lines && !(sent % 64 == 63 && ended()); ++sent) {
                a->chat(room, line);
                a->send(ackOf(c.beyond ? kFarBeyond : ++last)); // each line is one more frame to it
            }
        } catch (const boost::system::system_error&) {
            dropped = true; // while the client was still writing
        }
        EXPECT_TRUE(eventually(ended)) << "after " << sent << " lines" << (dropped ? ", the link dropped" : "");
        EXPECT_TRUE(eventually([&] {
            std::size_t links = 1;
            hall->inside([&] { links = hall->service().linkCount(); });
            return links == 0;
        })) << "its link is dropped with what was queued";
    }
}

// Whatever name a client writes into its chat lines and its game request, the others see its account's.
TEST_F(ArenaFixture, APlayerIsShownByTheNameOfTheAccountThatLoggedIn) {
    Player a = player(100, "Asha"), b = player(100, "Ravi");
    const std::string room = joinedNotAsked(a, b, 10);
    b->chat(room, gameRequest("GameServer"));
    std::optional<messages::RoomInfo> info;
    while ((info = read<messages::RoomInfo>(a->waitTag(tags::RoomInfo))) && info->players.size() < 2) {
    }
    ASSERT_TRUE(info);
    EXPECT_EQ(info->players[1].playerId, b.account.id);
    EXPECT_EQ(info->players[1].displayName, "Ravi");
    const auto shown = [&](const std::string& what) {
        const std::string text = a->waitTag(tags::Chat); // the game's own messages pass meanwhile
        auto line = messages::readPlayerMessage(text);
        ASSERT_TRUE(line && std::holds_alternative<messages::Chat>(*line)) << what << ": " << text;
        EXPECT_EQ(std::get<messages::Chat>(*line), (messages::Chat{"Ravi", "gg", b.account.id})) << what;
    };
    for (const std::string spoofed : {"Asha", "GameServer", "", "Ravi"}) {
        b->chat(room, messages::write(messages::Chat{spoofed, "gg", b.account.id}));
        shown(spoofed);
    }
    // A line already as the arena writes it goes on as the request carried it, escapes and all.
    b->raw(R"({"op":"chat","id":1000,"room":")" + room +
           R"(","text":"{\"TAG\":\"CHAT\", \"player\":\"Ravi\", \"message\":\"g\u0067\", \"player_id\":\")" +
           std::to_string(b.account.id) + R"(\"}"})");
    shown("escaped");
}

// A password change revokes every login of the account: the session opened before it ends at its next
// check, within token_check_seconds, and says why. A login still good keeps its session.
TEST_F(ArenaFixture, ALoginRevokedAfterConnectEndsItsSessionWithinTheInterval) {
    auto s = relaxed();
    s.tokenCheckSeconds = 60;
    startArena(s);
    Player a = player(0, "Asha"), b = player(0, "Ravi");
    auto changed = backend.action(
        "NEW_PASSWORD", {{"mobile", a.account.mobile}, {"password", "another secret"}, {"old_password", "pw secret"}},
        a.account.token);
    ASSERT_EQ(changed["status"], "OK") << changed.dump();
    hall->advance(60'000);
    std::optional<rooms::ServiceFrame> told;
    while ((told = a->next()) && !(told->isReply() && told->code == rooms::code::BadRequest)) {
    }
    ASSERT_TRUE(told) << "no word of the revoked login";
    while (a->next(2)) {
    }
    EXPECT_TRUE(a->closed());
    EXPECT_TRUE(linkIs(a, false)) << "the session is over";
    for (int check = 0; check < 2; ++check) hall->advance(60'000);
    EXPECT_EQ(b->call(lobby()).code, 0);
    std::size_t sessions = 0;
    hall->inside([&] { sessions = hall->service().sessionCount(); });
    EXPECT_EQ(sessions, 1u) << "only b's";
}

// Each link has its own allowance, and the user one for all their links: reconnecting after every close
// buys no fresh burst (nor a check of the login with the backend). Nobody else spends it.
TEST_F(ArenaFixture, ReconnectingFasterThanTheUsersRateIsRefused) {
    auto s = relaxed();
    s.messagesPerSecond = 1;
    s.messageBurst = 3;
    startArena(s);
    Player a = player(0); // the connect is one request of the user's
    EXPECT_EQ(a->call(lobby()).code, 0);
    EXPECT_EQ(a->call(lobby()).code, 0);
    ArenaClient again(hall->port());
    EXPECT_EQ(again.connect(a.id(), a.account.token).code, rooms::code::Limit) << "a new link, the same user";
    hall->advance(1000);
    EXPECT_EQ(again.connect(a.id(), a.account.token).code, 0) << "a second later, one more";
    again.send(lobby()); // refused before it is read: the refusal names no request
    auto slowed = again.next();
    ASSERT_TRUE(slowed);
    EXPECT_EQ(slowed->code, rooms::code::Limit) << "the link has some left, the user none";

    hall->advance(3000);
    for (int i = 0; i < 3; ++i) {
        ArenaClient stranger(hall->port());
        EXPECT_EQ(stranger.connect(a.id(), "not-the-token").code, rooms::code::BadRequest);
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(again.call(lobby()).code, 0) << "a's allowance is whole";
}

} // namespace
} // namespace talvine::test
