// Hostile and careless clients: unreadable frames, floods, idle and half-open links, too many rooms,
// logins that are not the user's, and the race for a room's last place. Nothing crashes and nothing
// reaches another room.
#include <poll.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

#include "ArenaFixture.h"

namespace talvine::test {
namespace {

TEST_F(ArenaFixture, ALoginThatIsNotTheUsersIsRefusedWithBadRequest) {
    Player a = player(0), b = player(0);
    ArenaClient c(hall->port());
    EXPECT_EQ(c.connect(b.id(), a.account.token).code, rooms::code::BadRequest) << "a's token, b's id";
    EXPECT_EQ(c.connect(a.id(), "not-a-token").code, rooms::code::BadRequest);
    EXPECT_EQ(c.connect("abc", a.account.token).code, rooms::code::BadRequest) << "the user name is the id";
    EXPECT_EQ(c.connect(a.id(), "").code, rooms::code::BadRequest);
    EXPECT_EQ(c.roomOp(rooms::op::Join, "ACDEFG").code, rooms::code::BadRequest) << "nothing before a connect";
    EXPECT_EQ(c.connect(a.id(), a.account.token).code, rooms::code::Ok);
}

TEST_F(ArenaFixture, TwoClientsRacingForTheLastPlaceNeverBothGetIt) {
    Player owner = player(0);
    std::vector<Player> racers;
    racers.reserve(6);
    for (int i = 0; i < 6; ++i) racers.push_back(player(0));
    for (int round = 0; round < 3; ++round) {
        auto created = owner->create(10 + round, 1);
        ASSERT_EQ(owner->roomOp(rooms::op::Join, created.room->id).code, 0);
        std::vector<std::uint64_t> ids;
        for (auto& r : racers) {
            rooms::Request q;
            q.op = std::string(rooms::op::JoinProperties);
            q.properties = {{"FEE", 10 + round}, {"ROOM_TYPE", 1}};
            q.hasProperties = true;
            ids.push_back(r->send(q));
        }
        int seated = 0;
        for (std::size_t i = 0; i < racers.size(); ++i) {
            auto f = racers[i]->replyTo(ids[i]);
            if (f.code == 0) {
                ++seated;
                EXPECT_EQ(f.room->id, created.room->id);
                racers[i]->roomOp(rooms::op::Leave, f.room->id); // free for the next round
            } else {
                EXPECT_EQ(f.code, rooms::code::NotFound);
            }
        }
        EXPECT_EQ(seated, 1) << "round " << round;
        owner->roomOp(rooms::op::Leave, created.room->id);
    }
}

TEST_F(ArenaFixture, HostileFramesGetAnErrorOrACloseAndNeverReachAnotherRoom) {
    Player a = player(), b = player();
    const std::string room = seat(a, b, 10);
    Player& first = firstTurn(a, b);
    Player& second = &first == &a ? b : a;
    Player intruder = player(0);
    const std::vector<std::string> bad = {
        "not json",
        "[1,2,3]",
        R"({"op":"fly","id":1})",
        R"({"op":"join","id":2})",
        R"({"op":"join","id":3,"room":7})",
        R"({"op":"chat","id":4,"room":")" + room + R"(","text":"{\"TAG\":\"Move\",\"VALUE\":\"0\"}"})",
        R"({"op":"chat","id":5,"room":"NOSUCH","text":"hi"})",
        R"({"op":"create","id":6,"name":"x","owner":"y","max_users":2,"properties":{"FEE":"50"}})",
        R"({"op":"create","id":7,"name":"x","owner":"y","max_users":9,"properties":{"FEE":5,"ROOM_TYPE":1}})",
        R"({"op":"create","id":8,"max_users":2,"properties":{"FEE":-5,"ROOM_TYPE":1}})",
        R"({"op":"subscribe","id":9,"room":")" + room + "\"}",
        R"({"op":"lobby","id":1e308})",
    };
    for (const auto& frame : bad) {
        intruder->raw(frame);
        auto f = intruder->next();
        ASSERT_TRUE(f) << frame;
        EXPECT_NE(f->code, rooms::code::Ok) << frame;
    }
    // A player's own room refuses what only the game server says, and a chat line in another's name.
    auto fake =
        second->replyTo(second->chat(room, R"({"TAG":"MOVE_DONE","VALUE":"0","PLAYER":")" + first.id() + "\"}"));
    EXPECT_EQ(fake.code, rooms::code::BadRequest);
    auto impostor = second->replyTo(
        second->chat(room, R"({"TAG":"CHAT", "player":"x", "message":"gg", "player_id":")" + first.id() + "\"}"));
    EXPECT_EQ(impostor.code, rooms::code::BadRequest);
    auto tooLong = second->replyTo(second->chat(room, std::string(1001, 'a')));
    EXPECT_EQ(tooLong.code, rooms::code::BadRequest);
    // The game went on untouched: the turn player's move is the next thing it does.
    first->chat(room, move(2));
    auto done = read<messages::MoveDone>(second->waitTag(tags::MoveDone));
    ASSERT_TRUE(done);
    EXPECT_EQ(done->column, 2);

    // A frame over the size limit, text that is not UTF-8 and a binary frame end the link.
    intruder->raw(std::string(std::size_t{20} * 1024, 'x'));
    while (intruder->next(2)) {
    }
    EXPECT_TRUE(intruder->closed());
    ArenaClient garbled(hall->port());
    garbled.raw("{\"op\":\"lobby\",\"id\":10,\"x\":\"\xff\xfe\"}");
    while (garbled.next(2)) {
    }
    EXPECT_TRUE(garbled.closed());
    ArenaClient binary(hall->port());
    binary.raw("{}", true);
    while (binary.next(2)) {
    }
    EXPECT_TRUE(binary.closed());
}

TEST_F(ArenaFixture, AFloodIsSlowedAndThenClosed) {
    auto s = relaxed();
    s.messagesPerSecond = 5;
    s.messageBurst = 5;
    startArena(s);
    Player a = player(0);
    for (int i = 0; i < 40; ++i) {
        rooms::Request r;
        r.op = std::string(rooms::op::Lobby);
        a->send(r);
    }
    int ok = 0, slowed = 0;
    while (auto f = a->next(2)) (f->code == 0 ? ok : slowed)++;
    EXPECT_LE(ok, 5);
    EXPECT_GE(slowed, 20);
    EXPECT_TRUE(a->closed()) << "a flood past the refusals ends the link";
    // Time refills the allowance for a well-behaved client.
    Player b = player(0);
    for (int i = 0; i < 3; ++i) {
        rooms::Request r;
        r.op = std::string(rooms::op::Lobby);
        EXPECT_EQ(b->call(r).code, 0);
        hall->advance(1000);
    }
}

TEST_F(ArenaFixture, IdleAndHalfOpenLinksAreClosedOnTheClock) {
    auto s = relaxed();
    s.idleSeconds = 30;
    s.handshakeSeconds = 5;
    s.quietSeconds = 2;
    startArena(s);
    Player a = player(0);
    // A TCP connection that sends nothing, one that begins a WebSocket handshake and never ends it, and
    // one that never connects a session.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket raw(io), halfway(io);
    raw.connect({boost::asio::ip::make_address("127.0.0.1"), hall->port()});
    halfway.connect({boost::asio::ip::make_address("127.0.0.1"), hall->port()});
    boost::asio::write(halfway, boost::asio::buffer(std::string_view("GET / HTTP/1.1\r\n")));
    ArenaClient silent(hall->port());
    // All taken in by the arena's thread before its clock moves.
    ASSERT_TRUE(eventually([&] {
        std::size_t links = 0;
        hall->inside([&] { links = hall->service().linkCount(); });
        return links == 4;
    }));
    // Closed: its end is there to read (the arena closes on its clock, before advance returns).
    const auto closed = [](boost::asio::ip::tcp::socket& socket) {
        pollfd p{socket.native_handle(), POLLIN, 0};
        if (::poll(&p, 1, 2000) != 1) return false;
        char byte;
        boost::system::error_code ec;
        socket.read_some(boost::asio::buffer(&byte, 1), ec);
        return ec == boost::asio::error::eof || ec == boost::asio::error::connection_reset;
    };
    hall->advance(2000);
    EXPECT_TRUE(closed(raw)) << "nothing sent within quiet_seconds";
    pollfd stillOpen{halfway.native_handle(), POLLIN, 0};
    EXPECT_EQ(::poll(&stillOpen, 1, 100), 0) << "a handshake under way has handshake_seconds";
    hall->advance(4000);
    EXPECT_TRUE(closed(halfway)) << "the half-open connection is closed";
    while (silent.next(2)) {
    }
    EXPECT_TRUE(silent.closed());
    EXPECT_FALSE(a->closed());
    hall->advance(30'000);
    while (a->next(2)) {
    }
    EXPECT_TRUE(a->closed()) << "nothing heard for the idle time";
}

TEST_F(ArenaFixture, ASessionIsInABoundedNumberOfRooms) {
    auto s = relaxed();
    s.maxRoomsPerSession = 2;
    s.maxCreatedRooms = 3;
    startArena(s);
    Player a = player(0);
    std::vector<std::string> rooms;
    rooms.reserve(3);
    for (int i = 0; i < 3; ++i) rooms.push_back(a->create(0, 2).room->id);
    EXPECT_EQ(a->create(0, 2).code, rooms::code::Limit) << "rooms created and still empty";
    EXPECT_EQ(a->roomOp(rooms::op::Join, rooms[0]).code, 0);
    EXPECT_EQ(a->roomOp(rooms::op::Join, rooms[1]).code, 0);
    EXPECT_EQ(a->roomOp(rooms::op::Join, rooms[2]).code, rooms::code::Limit);
    EXPECT_EQ(a->roomOp(rooms::op::Leave, rooms[0]).code, 0);
    EXPECT_EQ(a->roomOp(rooms::op::Join, rooms[2]).code, 0);
    // Room codes are six characters a person can read out.
    for (const auto& id : rooms) {
        EXPECT_EQ(id.size(), 6u);
        EXPECT_EQ(id.find_first_not_of(arena::kRoomCodeAlphabet), std::string::npos) << id;
    }
}

TEST_F(ArenaFixture, APrivateRoomWhoseCreatorWaitsAloneClosesWithAReason) {
    Player a = player(0);
    auto created = a->create(0, 2);
    a->roomOp(rooms::op::Join, created.room->id);
    EXPECT_EQ(a->joinByProperties(0, 2).code, rooms::code::NotFound) << "private rooms are found by code only";
    hall->advance(600'000);
    auto closed = a->next();
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->ev, rooms::event::RoomClosed);
    EXPECT_NE(closed->text.find("No one joined"), std::string::npos);
    Player b = player(0);
    EXPECT_EQ(b->roomOp(rooms::op::Join, created.room->id).code, rooms::code::NotFound);
}

// A private table belongs to its creator's invitation: once the creator is gone before a game, the room
// closes at once, whoever is still in it is told why, and its code finds nothing (no one waits alone for
// a game that cannot come).
TEST_F(ArenaFixture, APrivateRoomClosesAsSoonAsItsCreatorIsGoneBeforeAGame) {
    enum class Gone { Leaves, Disconnects, SessionExpires };
    Player b = player(100, "Ravi"), c = player(100, "Lena");
    for (Gone gone : {Gone::Leaves, Gone::Disconnects, Gone::SessionExpires}) {
        SCOPED_TRACE(static_cast<int>(gone));
        Player a = player(100, "Asha");
        const std::string room = a->create(20, 2).room->id;
        ASSERT_EQ(a->roomOp(rooms::op::Join, room).code, 0);
        ASSERT_EQ(a->roomOp(rooms::op::Subscribe, room).code, 0);
        a->chat(room, gameRequest("Asha"));
        ASSERT_EQ(b->roomOp(rooms::op::Join, room).code, 0);
        ASSERT_EQ(b->roomOp(rooms::op::Subscribe, room).code, 0);
        if (gone == Gone::Leaves) {
            a->chat(room, R"({"TAG":"LEAVE_GAME"})"); // as the app leaves: the game, then the room
            a->roomOp(rooms::op::Leave, room);
        } else if (gone == Gone::Disconnects) {
            a->call([] {
                rooms::Request r;
                r.op = std::string(rooms::op::Disconnect);
                return r;
            }());
        } else {
            a->cut();
            ASSERT_TRUE(linkIs(a, false));
            hall->advance(60'000);
            auto early = b->next(0.3);
            EXPECT_TRUE(!early || early->ev != rooms::event::RoomClosed) << "a dropped link keeps the seat a while";
            hall->advance(61'000);
        }
        std::optional<rooms::ServiceFrame> closed;
        while ((closed = b->next()) && closed->ev != rooms::event::RoomClosed) {
        }
        ASSERT_TRUE(closed) << "the friend is told, without waiting for any timer";
        EXPECT_EQ(closed->roomId, room);
        EXPECT_NE(closed->text.find("has left"), std::string::npos) << closed->text;
        EXPECT_EQ(c->roomOp(rooms::op::Join, room).code, rooms::code::NotFound);
    }
    // Gone before anyone else came: the code finds nothing at once (not after the empty-room time).
    Player a = player(0);
    const std::string room = a->create(0, 2).room->id;
    ASSERT_EQ(a->roomOp(rooms::op::Join, room).code, 0);
    a->chat(room, R"({"TAG":"LEAVE_GAME"})");
    a->roomOp(rooms::op::Leave, room);
    EXPECT_EQ(b->roomOp(rooms::op::Join, room).code, rooms::code::NotFound);
}

// A stake table its only player has left before a game closes at once: matching never seats a player
// alone in it. A stake table whose creator leaves while another player waits stays open for the next
// match (it is found by its stake, not by anyone's invitation).
TEST_F(ArenaFixture, AStakeRoomLeftEmptyBeforeAGameIsNeverMatched) {
    Player a = player(100, "Asha"), b = player(100, "Ravi"), c = player(100, "Lena");
    std::string room = a->create(30, 1).room->id;
    ASSERT_EQ(a->roomOp(rooms::op::Join, room).code, 0);
    a->chat(room, R"({"TAG":"LEAVE_GAME"})");
    a->roomOp(rooms::op::Leave, room);
    EXPECT_EQ(b->joinByProperties(30, 1).code, rooms::code::NotFound);
    EXPECT_EQ(b->roomOp(rooms::op::Join, room).code, rooms::code::NotFound);

    room = a->create(30, 1).room->id;
    ASSERT_EQ(a->roomOp(rooms::op::Join, room).code, 0);
    ASSERT_EQ(b->joinByProperties(30, 1).code, 0);
    ASSERT_EQ(b->roomOp(rooms::op::Subscribe, room).code, 0);
    b->chat(room, gameRequest("Ravi"));
    ASSERT_EQ(a->roomOp(rooms::op::Leave, room).code, 0);
    auto joined = c->joinByProperties(30, 1);
    ASSERT_EQ(joined.code, 0) << "the one still waiting is matched";
    EXPECT_EQ(joined.room ? joined.room->id : "", room);
    ASSERT_EQ(c->roomOp(rooms::op::Subscribe, room).code, 0);
    c->chat(room, gameRequest("Lena"));
    EXPECT_NE(b->waitTag(tags::StartDeal), "");
    EXPECT_NE(c->waitTag(tags::StartDeal), "");
}

TEST_F(ArenaFixture, ALoginThatCannotBeCheckedIsRefusedForNow) {
    Player a = player(0);
    backend.stop();
    ArenaClient c(hall->port());
    EXPECT_EQ(c.connect(a.id(), a.account.token).code, rooms::code::Refused);
    backend.start();
}

} // namespace
} // namespace talvine::test
