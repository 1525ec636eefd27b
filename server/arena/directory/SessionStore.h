#pragma once
// The players' sessions where every gateway of a cluster finds them (docs/scale.md, "Sessions, and a gateway
// lost"): each session's row (its gateway, its state, the client's last acknowledged number) and its
// numbered frames, kept until the client acknowledges them. A gateway writes the frames of one turn of its
// event loop in one statement before they leave, so a frame a client may have seen is always stored; a
// gateway that gets the recovery of a session whose gateway died takes it over (one of several racing wins)
// and resends what is stored after the client's number, once and in order.
//
// Calls block for their round trip and throw server::pg::Error or server::pg::Unreachable, as RoomDirectory's.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/Postgres.h"
#include "common/ServerClock.h"

namespace talvine::arena::directory {

struct StoredFrame {
    std::string sessionId;
    std::uint64_t seq = 0;
    std::string body;
};

struct StoredSession {
    std::string gateway;
    std::string state; // the gateway's JSON of it
    std::uint64_t acked = 0;
};

class SessionStore {
public:
    static constexpr std::size_t kMaxBatch = 1000; // frames one keep() writes
    // The schema is RoomDirectory::migrate()'s: call it first.
    SessionStore(std::string url, std::string gateway, std::size_t connections = 2);

    // A new session of this gateway; false when the id is taken.
    bool open(const std::string& sessionId, std::int64_t user, const std::string& state, server::Millis now);
    void update(const std::string& sessionId, const std::string& state, server::Millis now);
    // Frames of any of this gateway's sessions, in one statement (at most kMaxBatch; throws
    // std::invalid_argument past it). A frame already stored is left as it was.
    void keep(const std::vector<StoredFrame>& frames);
    // The client has every frame up to seq: those are forgotten.
    void acknowledge(const std::string& sessionId, std::uint64_t seq);
    // The session moves to this gateway from deadGateway; none when it is not (any more) that gateway's.
    std::optional<StoredSession> takeOver(const std::string& sessionId, const std::string& deadGateway);
    std::optional<StoredSession> find(const std::string& sessionId);
    // The stored frames after seq, in order.
    std::vector<StoredFrame> framesAfter(const std::string& sessionId, std::uint64_t seq);
    // The session ended: its row and frames go.
    void close(const std::string& sessionId);

private:
    std::string gateway_;
    server::pg::Pool pool_;
};

} // namespace talvine::arena::directory
