// The room-service session protocol without a socket: the frames it writes are read back with the
// service's own reader, the service's frames are written with the service's writer, and its timers run on
// a clock the test moves by hand.
#include "platform/rooms/RoomSession.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/log/Log.h"
#include "protocol/rooms/RoomFrames.h"

namespace talvine::rooms {
namespace {

using namespace std::chrono_literals;
using protocol::rooms::Request;
using protocol::rooms::ServiceFrame;
namespace code = protocol::rooms::code;

// Stands in for the transport: it counts opens and closes and turns each frame sent back into a
// Request. It reports nothing by itself, so after an open a test must call linkOpened or linkLost
// to say how it went.
struct Link : RoomSession::Link {
    int opens = 0, closes = 0;
    std::vector<Request> sent;
    void open(const std::string&, int) override { ++opens; }
    void send(std::string frame) override {
        std::string why;
        auto request = protocol::rooms::decodeRequest(frame, why);
        // A fatal assertion only returns from this function, so an unreadable frame marks the test
        // as failed and is not recorded, while the test body runs on. It also keeps an empty
        // result from being dereferenced below.
        ASSERT_TRUE(request) << frame << ": " << why;
        sent.push_back(*request);
    }
    void close() override { ++closes; }
    // Hands over the requests and leaves the list empty, so the next check sees only what was sent
    // after this one.
    std::vector<Request> take() { return std::exchange(sent, {}); }
};

// Every result as one line of text.
struct Heard : RoomListener {
    std::vector<std::string> lines;
    void add(std::string line) { lines.push_back(std::move(line)); }
    // Gives for instance "joined 3 r1": the event, the numeric result code and the room's id. The
    // room's other fields are left out, so a check on them needs its own line of text.
    static std::string outcome(const char* what, const RoomOutcome& o) {
        return std::string(what) + " " + std::to_string(o.result) + " " + o.room.id;
    }
    void onConnection(std::uint8_t r) override { add("connection " + std::to_string(r)); }
    void onDisconnection(std::uint8_t r) override { add("disconnected " + std::to_string(r)); }
    void onLobbyJoined(std::uint8_t r) override { add("lobby " + std::to_string(r)); }
    void onRoomCreated(const RoomOutcome& o) override { add(outcome("created", o)); }
    void onRoomJoined(const RoomOutcome& o) override { add(outcome("joined", o)); }
    void onRoomSubscribed(const RoomOutcome& o) override { add(outcome("subscribed", o)); }
    void onRoomUnsubscribed(const RoomOutcome& o) override { add(outcome("unsubscribed", o)); }
    void onRoomLeft(const RoomOutcome& o) override { add(outcome("left", o)); }
    void onChatSent(std::uint8_t r) override { add("chat sent " + std::to_string(r)); }
    void onChat(const std::string& sender, const std::string& text) override { add("chat " + sender + ": " + text); }
    void onRoomClosed(const std::string& room, const std::string& reason) override {
        add("closed " + room + " " + reason);
    }
    // Puts a blank before every pair, so one FEE of 50 becomes " FEE=50" and an empty set adds
    // nothing at all after the caller's text.
    static std::string listed(const Properties& properties) {
        std::string out;
        for (const auto& [k, v] : properties) out += " " + k + "=" + std::to_string(v);
        return out;
    }
    void onRoomPropertiesUpdated(const RoomInfo& room) override {
        add("updated " + room.id + " " + room.name + " of " + room.owner + " " + std::to_string(room.maxUsers));
    }
    void onUserChangedRoomProperties(const RoomInfo& room, const std::string& sender, const Properties& properties,
                                     const Properties& locked) override {
        add("changed " + room.id + " by " + sender + ":" + listed(properties) + ", locked" + listed(locked));
    }
    std::vector<std::string> take() { return std::exchange(lines, {}); }
};

using Lines = std::vector<std::string>;

struct RoomSessionTest : ::testing::Test {
    log::LogCapture logs;
    Link link;
    Heard heard;
    RoomSession::Clock::time_point now{};
    // Declared last because it holds a reference to link, and its callbacks use heard and now:
    // those must be built before it and destroyed after it. Calls to the listener run at once and
    // whatever their ListenerKind, so results can be checked straight after the step that caused
    // them.
    RoomSession session{link, [this](ListenerKind, std::function<void(RoomListener&)> call) { call(heard); },
                        [this] { return now; }};

    void SetUp() override { log::setConsole(false); }

    // Moves the clock on, running each timer at the moment it is due, as a transport does.
    void advance(std::chrono::milliseconds by) {
        const auto until = now + by;
        // The next timer is asked for again on each round, because running one may set or cancel
        // another. A timer due exactly at the end of the step still runs, which lets tests check
        // 99 ms and then 1 ms more.
        while (auto next = session.nextTimer()) {
            if (*next > until) break;
            // A timer that is already overdue must not turn the clock back.
            now = std::max(now, *next);
            session.runTimers();
        }
        now = until;
    }
    void serve(const ServiceFrame& f) {
        // The opening carries the sequence number and is written apart from the body. The buffer
        // is turned into a string by its two ends, so it needs no terminating zero.
        char opening[protocol::rooms::maxOpening];
        char* const end = protocol::rooms::writeOpening(f.seq, opening);
        session.frameReceived(std::string(opening, end) + protocol::rooms::frameBody(f));
    }
    // Builds an answer to request number re. The sequence number stays at its default; in these
    // tests only events set one.
    static ServiceFrame reply(std::uint64_t re, std::uint8_t c = code::Ok) {
        ServiceFrame f;
        f.re = re;
        f.code = c;
        return f;
    }
    static ServiceFrame chat(std::uint64_t seq, const std::string& text) {
        ServiceFrame f;
        f.seq = seq;
        f.ev = std::string(protocol::rooms::event::Chat);
        f.roomId = "r1";
        f.sender = "Asha";
        f.text = text;
        return f;
    }
    // Connected as user 42 with session "s1"; the connect was request 1.
    void connect() {
        // The order matters: connect only opens the link, and the request goes out once linkOpened
        // is called. The reply hands over the session id that a later recovery has to quote.
        session.initialize("key", "127.0.0.1", 7070);
        session.connect("42", "token");
        ASSERT_EQ(link.opens, 1);
        session.linkOpened();
        auto sent = link.take();
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].op, "connect");
        EXPECT_EQ(sent[0].id, 1u);
        EXPECT_EQ(sent[0].user + " " + sent[0].auth + " " + sent[0].key, "42 token key");
        ServiceFrame ok = reply(1);
        ok.session = "s1";
        serve(ok);
        ASSERT_EQ(heard.take(), Lines{"connection 0"});
    }
    // Connected and in room r1 (request 2).
    void joinR1() {
        connect();
        session.joinRoom("r1");
        // The at() call throws if nothing was sent, which fails the test instead of reading past
        // the end. The reply names no room, so the "r1" heard below comes from the request itself.
        ASSERT_EQ(link.take().at(0).id, 2u);
        serve(reply(2));
        ASSERT_EQ(heard.take(), Lines{"joined 0 r1"});
    }
};

TEST_F(RoomSessionTest, RequestsAreNumberedInOrderAndEachReplyFindsItsOwn) {
    connect();
    session.joinLobby();
    session.joinRoom("r1");
    Properties stake{{"FEE", 50}, {"ROOM_TYPE", 1}};
    session.createRoom("table", "42", 2, stake);
    session.leaveRoom("r9");
    const auto sent = link.take();
    ASSERT_EQ(sent.size(), 4u);
    // The connect used number 1, so the lobby is 2, the join 3, the create 4 and the leave 5.
    for (std::size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].id, i + 2) << sent[i].op;
    EXPECT_EQ(sent[2].properties, stake);
    EXPECT_TRUE(sent[2].hasProperties);

    // The answers arrive in the order 4, 3, 5, 2 and are heard in that order, each matched by its
    // request number and not by its place in a queue. The created room's id can only come from the
    // reply, since the request had none.
    ServiceFrame created = reply(4);
    created.room = protocol::rooms::RoomInfo{"r2", "42", 2, "table"};
    serve(created);
    serve(reply(3, code::Full));
    serve(reply(3)); // a second reply to the same request
    serve(reply(5)); // no room in the reply: the request's own
    serve(reply(2));
    serve(reply(99)); // no such request
    EXPECT_EQ(heard.take(), (Lines{"created 0 r2", "joined 3 r1", "left 0 r9", "lobby 0"}));
}

TEST_F(RoomSessionTest, WhatCannotBeSentIsRefusedWithACode) {
    // Without a connection each call is answered through the listener at once: 5 for the join and
    // the chat, 6 for a connect before initialize. No link is opened for them.
    session.joinRoom("r1");
    session.sendChat("hello");
    session.connect("42", "token"); // not initialized
    EXPECT_EQ(heard.take(), (Lines{"joined 5 r1", "chat sent 5", "connection 6"}));
    EXPECT_EQ(link.opens, 0);

    joinR1();
    session.initialize("key", "elsewhere", 1); // a second call changes nothing
    session.sendChat("");
    session.sendChat(std::string(1001, 'x'));
    // The last character is four bytes in UTF-8 but two UTF-16 units, so 500 + 2 = 502. This text
    // is accepted, while the empty one and the one of 1001 units are refused with code 4 and send
    // no frame.
    session.sendChat(std::string(500, 'x') + "\xF0\x9F\x98\x80"); // 502 UTF-16 units
    // The 0 is heard although no reply was served: a chat's result does not wait for the service.
    EXPECT_EQ(heard.take(), (Lines{"chat sent 4", "chat sent 4", "chat sent 0"}));
    const auto sent = link.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op + " " + sent[0].room, "chat r1");

    ServiceFrame closed;
    closed.seq = 1;
    closed.ev = std::string(protocol::rooms::event::RoomClosed);
    closed.roomId = "r1";
    closed.text = "game over";
    serve(closed);
    // The session is still connected, so the code is 2 for having no room and not 5 as before the
    // connect.
    session.sendChat("anyone?");
    EXPECT_EQ(heard.take(), (Lines{"closed r1 game over", "chat sent 2"})) << "no room joined since it closed";
}

TEST_F(RoomSessionTest, ARoomsChangedPropertiesArePassedOnWithTheRoomsData) {
    joinR1();
    ServiceFrame updated;
    updated.seq = 1;
    updated.ev = std::string(protocol::rooms::event::PropertiesUpdated);
    updated.room = protocol::rooms::RoomInfo{"r1", "Connect", 2, "Match"};
    updated.properties = {{"FEE", 50}};
    serve(updated);
    // Starts as a copy so that the room's data stays the same. The number must go up all the same,
    // because a frame with a number already seen is dropped as a repeat.
    ServiceFrame changed = updated;
    changed.seq = 2;
    changed.ev = std::string(protocol::rooms::event::PropertiesChanged);
    changed.sender = "77";
    changed.properties = {{"FEE", 50}, {"GAME", 3}};
    changed.locked = {{"ROOM_TYPE", 2}};
    serve(changed);
    EXPECT_EQ(heard.take(),
              (Lines{"updated r1 Match of Connect 2", "changed r1 by 77: FEE=50 GAME=3, locked ROOM_TYPE=2"}));
}

// Cumulative: one acknowledgement for all that came within AckWithinMs, or at once at AckEveryFrames.
TEST_F(RoomSessionTest, NumberedFramesAreAcknowledgedAfterAMomentOrEverySoMany) {
    connect();
    for (std::uint64_t seq = 1; seq <= 3; ++seq) serve(chat(seq, "m" + std::to_string(seq)));
    // The repeat of frame 2 is not passed on, and it does not pull the acknowledgement back from 3
    // to 2 either.
    serve(chat(2, "m2")); // already had it
    EXPECT_EQ(heard.take(), (Lines{"chat Asha: m1", "chat Asha: m2", "chat Asha: m3"}));
    advance(99ms);
    EXPECT_TRUE(link.sent.empty());
    advance(1ms);
    auto acks = link.take();
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0].op + " " + std::to_string(acks[0].seq), "ack 3");

    const std::uint64_t last = 3 + protocol::rooms::AckEveryFrames;
    // Serves one frame fewer than AckEveryFrames. Were that count 10, last would be 13 and this
    // loop would send 4 to 12, which is nine frames. The clock stands still, so only the count can
    // set off the next acknowledgement.
    for (std::uint64_t seq = 4; seq < last; ++seq) serve(chat(seq, "x"));
    EXPECT_TRUE(link.sent.empty()) << "one short of the count, in no time";
    serve(chat(last, "x"));
    acks = link.take();
    ASSERT_EQ(acks.size(), 1u) << "the last of the count goes at once";
    EXPECT_EQ(acks[0].seq, last);
    // An acknowledgement sent by count also settles the timed one; a timer left over from frame 4
    // would show up here.
    advance(1s);
    EXPECT_TRUE(link.sent.empty()) << "nothing new to acknowledge";
}

TEST_F(RoomSessionTest, ADroppedLinkRecoversTakesWhatItMissedOnceAndSendsAgainWhatWasNotSeen) {
    joinR1();
    serve(chat(1, "a"));
    serve(chat(2, "b"));
    session.sendChat("c"); // request 3
    session.joinLobby();   // request 4
    link.take();
    heard.take();

    session.linkLost();
    // The loss is reported as connection 9 straight away, and the session closes the lost link
    // itself. The first retry is due 500 ms later.
    EXPECT_EQ(heard.take(), Lines{"connection 9"});
    EXPECT_EQ(link.closes, 1);
    session.subscribeRoom("r2"); // request 5: waits for the session
    EXPECT_TRUE(link.sent.empty());
    advance(499ms);
    EXPECT_EQ(link.opens, 1);
    advance(1ms);
    ASSERT_EQ(link.opens, 2) << "a new link after half a second";
    session.linkOpened();
    auto sent = link.take();
    ASSERT_EQ(sent.size(), 1u);
    // Recovery names the session from the connect reply and the last numbered frame received, here
    // 2, so the service can tell where to go on.
    EXPECT_EQ(sent[0].op + " " + sent[0].session + " " + std::to_string(sent[0].seq), "recover s1 2");
    // The subscribe took number 5 when it was asked for, although it has not been sent yet, so the
    // recover is 6.
    EXPECT_EQ(sent[0].id, 6u);

    ServiceFrame back = reply(6, code::Recovered);
    back.lastRequest = 3; // the chat arrived, the lobby request did not
    serve(back);
    sent = link.take();
    // With 3 as the last request the service saw, those numbered above it go out in order under
    // their old numbers: 4 for the second time and 5 for the first. Sending chat 3 again would
    // post it twice.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].op + " " + std::to_string(sent[0].id), "lobby 4");
    EXPECT_EQ(sent[1].op + " " + std::to_string(sent[1].id), "subscribe 5");
    // The service sends again what followed frame 2, and then goes on.
    serve(chat(2, "b"));
    serve(chat(3, "d"));
    serve(chat(3, "d"));
    serve(chat(4, "e"));
    serve(reply(5));
    serve(reply(4));
    // Frame 2 was heard before the drop and the second frame 3 is a repeat, so "b" is missing here
    // and "d" comes once. The replies to the requests sent after the recovery still find their
    // owners.
    EXPECT_EQ(heard.take(), (Lines{"connection 8", "chat Asha: d", "chat Asha: e", "subscribed 0 r2", "lobby 0"}));
}

TEST_F(RoomSessionTest, RetriesBackOffUntilTheAllowanceEndsTheSession) {
    session.setRecoveryAllowance(5);
    joinR1();
    session.leaveRoom("r1"); // request 3, never answered
    link.take();
    session.linkLost();
    // Tries after 0.5 s, then 1 s and 2 s more (each a failed link), then at once when asked.
    for (auto wait : {500ms, 1000ms, 2000ms}) {
        const int before = link.opens;
        advance(wait - 1ms);
        EXPECT_EQ(link.opens, before);
        advance(1ms);
        ASSERT_EQ(link.opens, before + 1);
        // The link was never reported open, so this is an attempt that failed, and it makes the
        // next wait longer. The three attempts fall 0.5 s, 1.5 s and 3.5 s after the drop.
        session.linkLost();
    }
    const int before = link.opens;
    session.recoverConnection();
    EXPECT_EQ(link.opens, before + 1);
    session.linkLost();
    // One line for the first drop, three for the timed attempts and one for the attempt that was
    // asked for. The round brackets matter: they ask for five copies of the text.
    EXPECT_EQ(heard.take(), (Lines(5, "connection 9")));
    advance(4999ms); // the next attempt, 8.5 s after the drop, is past the allowance
    EXPECT_TRUE(heard.lines.empty());
    advance(1ms);
    // When the session ends, requests still waiting are answered with 5 before the connection's
    // own end is reported, so the leave that outlived every attempt is not left hanging.
    EXPECT_EQ(heard.take(), (Lines{"left 5 r1", "connection 5"}));
    advance(10s);
    EXPECT_EQ(link.opens, before + 1) << "no more attempts";
}

TEST_F(RoomSessionTest, ARecoveryTheServiceRefusesOrDoesNotAnswerEndsTheSession) {
    joinR1();
    session.linkLost();
    advance(500ms);
    session.linkOpened();
    link.take();
    serve(reply(3, code::ConnectionError)); // the recover is request 3
    // The 9 is the drop and the 5 the refusal. A refused recovery is final, so the lobby request
    // after it is answered with 5 at once and no further attempt is needed to find out.
    EXPECT_EQ(heard.take(), (Lines{"connection 9", "connection 5"}));
    session.joinLobby();
    EXPECT_EQ(heard.take(), Lines{"lobby 5"});

    // A connect whose reply never comes fails after 15 s.
    session.connect("42", "token");
    session.linkOpened();
    advance(14999ms);
    EXPECT_TRUE(heard.lines.empty());
    advance(1ms);
    EXPECT_EQ(heard.take(), Lines{"connection 5"});
}

TEST_F(RoomSessionTest, HostileFramesChangeNothing) {
    joinR1();
    const int closes = link.closes;
    // A code has eight bits, so 256 cut down to size would read as 0, which is success. 2147483648
    // is one more than the largest signed 32-bit number.
    for (const std::string frame : {"", "not json", "[]", "{}", "{\"re\":\"2\",\"code\":0}", "{\"re\":2,\"code\":256}",
                                    "{\"re\":-1,\"code\":0}", "{\"ev\":\"\"}", "{\"ev\":7}", "{\"seq\":1}",
                                    // properties events: the room not as its data, values that are no 32-bit number
                                    R"({"ev":"properties_changed","room":"r1","sender":"7"})",
                                    R"({"ev":"properties_updated","room":{"id":"r1"},"properties":{"GAME":"3"}})",
                                    R"({"ev":"properties_changed","room":{"id":"r1"},"locked":{"GAME":2147483648}})",
                                    R"({"ev":"properties_changed","room":{"id":"r1"},"properties":[1]})"})
        session.frameReceived(frame);
    // No request 77 was sent, so nobody hears of this reply; its error text goes to the log.
    ServiceFrame refused = reply(77, code::BadRequest);
    refused.error = "no such request";
    serve(refused);
    serve(reply(1)); // the connect's reply again
    serve(reply(2)); // the join's again
    ServiceFrame unknown;
    unknown.seq = 1;
    unknown.ev = "fireworks";
    serve(unknown);
    // Recovered counts only as the answer to a recover request. Acting on this one could report a
    // connection change or send requests again.
    ServiceFrame recovered = reply(6, code::Recovered); // a recovery nobody asked for
    recovered.lastRequest = 1;
    serve(recovered);
    EXPECT_TRUE(heard.take().empty());
    EXPECT_EQ(link.closes, closes);
    EXPECT_TRUE(logs.contains("RoomClient: refused: no such request"));

    // Still connected and counting on.
    session.joinLobby();
    const auto sent = link.take();
    ASSERT_EQ(sent.size(), 1u);
    // The connect and the join used 1 and 2. Nothing above took a number, so the next request is
    // 3.
    EXPECT_EQ(sent[0].id, 3u);
    serve(reply(3));
    EXPECT_EQ(heard.take(), Lines{"lobby 0"});
}

TEST_F(RoomSessionTest, DisconnectSaysSoThenClosesAndRefusesWhatFollows) {
    joinR1();
    session.disconnect();
    const auto sent = link.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op + " " + std::to_string(sent[0].id), "disconnect 3");
    const int closes = link.closes;
    advance(99ms);
    EXPECT_EQ(link.closes, closes) << "the frame gets its moment to go out";
    advance(1ms);
    EXPECT_EQ(link.closes, closes + 1);
    // After a disconnect the session is over for good: joining is refused and there is nothing to
    // recover, so both give 5. The close that was asked for is not itself reported to the
    // listener.
    session.joinRoom("r1");
    session.recoverConnection();
    EXPECT_EQ(heard.take(), (Lines{"joined 5 r1", "connection 5"}));
}

} // namespace
} // namespace talvine::rooms
