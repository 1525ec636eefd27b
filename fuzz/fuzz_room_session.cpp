// The app's room-service session (platform/rooms/RoomSession.h) under what a hostile service and a bad
// network can do: one step a line, the first byte choosing it (an operation of the app, the link asked
// for opening or dropping, the clock moving, or the rest of the line as a frame from the service on the
// open link). The steps keep the transport's promises: a link opens or fails only once asked for, and
// frames come only on an open one.
// Nothing crashes or hangs, and what the session writes stays well-formed: only on an open link, every
// frame one JSON object naming its op; on each link the requests in rising id order, an id used again
// only for the same request sent again after a recovery, connect and recover with ids of their own;
// acknowledgements never going back within a session; and a request of the app's own (not recover or
// chat, which carry the session and room ids the service gave) one the arena's reader accepts. The
// app's own texts (room ids, chat) are plain letters: only the service is hostile here.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Check.h"
#include "platform/log/Log.h"
#include "platform/rooms/RoomSession.h"
#include "protocol/rooms/RoomFrames.h"

using namespace talvine;

namespace {

std::uint64_t counter(const nlohmann::json& frame, const char* key) {
    const auto it = frame.find(key);
    FUZZ_CHECK(it != frame.end() && it->is_number_unsigned() && it->get<std::uint64_t>() > 0);
    return it->get<std::uint64_t>();
}

struct Link : rooms::RoomSession::Link {
    enum class State { None, Opening, Open } state = State::None;
    std::uint64_t lastOnLink = 0, lastAck = 0;
    std::map<std::uint64_t, std::string> sentOps;

    void open(const std::string&, int) override {
        state = State::Opening;
        lastOnLink = 0;
    }
    void close() override { state = State::None; }
    void send(std::string frame) override {
        FUZZ_CHECK(state == State::Open);
        const auto json = nlohmann::json::parse(frame, nullptr, false);
        FUZZ_CHECK(json.is_object() && json.contains("op") && json["op"].is_string());
        const std::string op = json.at("op");
        if (op == protocol::rooms::op::Ack) {
            const std::uint64_t seq = counter(json, "seq");
            FUZZ_CHECK(seq > lastAck);
            lastAck = seq;
            return;
        }
        const std::uint64_t id = counter(json, "id");
        const bool opening = op == protocol::rooms::op::Connect || op == protocol::rooms::op::Recover;
        if (op == protocol::rooms::op::Connect) lastAck = 0; // a new session counts afresh
        if (auto seen = sentOps.find(id); seen != sentOps.end())
            FUZZ_CHECK(!opening && seen->second == op); // sent again, as it was
        else
            sentOps[id] = op;
        if (!opening) {
            FUZZ_CHECK(id > lastOnLink);
            lastOnLink = id;
        }
        std::string why;
        if (op != protocol::rooms::op::Recover && op != protocol::rooms::op::Chat)
            FUZZ_CHECK(protocol::rooms::decodeRequest(frame, why));
    }
};

struct Silent : rooms::RoomListener {};

// Letters for the app's own texts, at most cap of them.
std::string plain(std::string_view bytes, std::size_t cap) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size() && out.size() < cap; ++i)
        out += static_cast<char>('a' + static_cast<unsigned char>(bytes[i]) % 26);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (log::setConsole(false), true);
    (void)quiet;
    Link link;
    Silent listener;
    rooms::RoomSession::Clock::time_point now{};
    rooms::RoomSession session(
        link, [&](rooms::ListenerKind, const std::function<void(rooms::RoomListener&)>& call) { call(listener); },
        [&] { return now; });
    session.initialize("key", "127.0.0.1", 7070);
    session.setRecoveryAllowance(30);

    std::string_view script(reinterpret_cast<const char*>(data), size);
    while (!script.empty()) {
        const auto end = script.find('\n');
        const std::string_view line = script.substr(0, end);
        script.remove_prefix(end == std::string_view::npos ? script.size() : end + 1);
        if (line.empty()) continue;
        const std::string_view rest = line.substr(1);
        const std::string room = "r" + plain(rest, 16);
        switch (line[0]) {
        case 'c':
            session.connect("42", room);
            break;
        case 'o': // the link asked for opens
            if (link.state != Link::State::Opening) break;
            link.state = Link::State::Open;
            session.linkOpened();
            break;
        case 'l': // the link asked for, or the open one, fails
            if (link.state == Link::State::None) break;
            link.state = Link::State::None;
            session.linkLost();
            break;
        case 'b':
            session.joinLobby();
            break;
        case 'j':
            session.joinRoom(room);
            break;
        case 'p':
            session.joinRoomWithProperties(protocol::rooms::Properties{{"FEE", 50}});
            break;
        case 'a':
            session.subscribeRoom(room);
            break;
        case 'x':
            session.leaveRoom(room);
            break;
        case 's':
            session.sendChat(plain(rest, 1200)); // empty or too long: refused
            break;
        case 'r':
            session.recoverConnection();
            break;
        case 'd':
            session.disconnect();
            break;
        case 'f': // frames come on the open link only
            if (link.state == Link::State::Open) session.frameReceived(rest);
            break;
        case 't': { // the clock moves on by 50 ms a byte, running what falls due on the way
            const auto until = now + std::chrono::milliseconds(50 * (1 + rest.size()));
            while (auto next = session.nextTimer()) {
                if (*next > until) break;
                if (*next > now) now = *next;
                session.runTimers();
            }
            now = until;
            break;
        }
        default:
            break;
        }
    }
    return 0;
}
