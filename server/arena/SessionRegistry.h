#pragma once
// The clients' sessions: the login checked with the backend, one session per user, every frame numbered
// and kept until acknowledged, a dropped link's session kept for the recovery allowance and resumed on
// another link, and its end, when the rooms it was in are left.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "arena/BackendLink.h"
#include "arena/LinkAdmission.h"
#include "arena/Scheduler.h"
#include "arena/Session.h"
#include "arena/Settings.h"
#include "protocol/rooms/RoomFrames.h"

namespace talvine::arena {

class SessionRegistry {
public:
    using Post = std::function<void(std::function<void()>)>;
    // Runs as a session ends, before it goes: it leaves its rooms.
    using Ending = std::function<void(Session&)>;
    // post runs work on the arena's thread after the current event.
    SessionRegistry(const Settings& settings, Scheduler& scheduler, BackendLink& backend, LinkAdmission& links,
                    Post post, Ending ending);
    ~SessionRegistry();
    SessionRegistry(const SessionRegistry&) = delete;
    SessionRegistry& operator=(const SessionRegistry&) = delete;

    // The requests before a session: connect (the login is checked with the backend first) and recover.
    void connect(Link& link, const protocol::rooms::Request& request);
    void recover(Link& link, const protocol::rooms::Request& request);
    // "disconnect": the session ends at the client's wish, and its link with it.
    void disconnect(Session& session, Link& link, std::uint64_t requestId);
    // The link is gone: its session waits for a recovery.
    void linkClosed(Link& link);
    // Ends the session: it leaves its rooms, its link is closed with why ("" for a plain end).
    void end(Session& session, const std::string& why);

    // A reply to a link, numbered and kept when it has a session.
    void reply(Link& link, const protocol::rooms::ServiceFrame& frame);
    // A frame body to a session, numbered and kept until acknowledged (a client that never acknowledges is
    // ended).
    void send(Session& session, std::shared_ptr<const std::string> body);

    Session* ofUser(std::int64_t user);
    Session* find(const std::string& id);
    std::size_t count() const { return sessions_.size(); }
    // Frames kept for every session until its client acknowledges them.
    std::size_t framesKept() const {
        std::size_t n = 0;
        for (const auto& [id, s] : sessions_) n += s->unacked.size();
        return n;
    }
    // The arena stops: no session starts or resumes, and a dropped link is not waited for.
    void stop() { stopping_ = true; }

private:
    void connected(const std::shared_ptr<Link>& link, const protocol::rooms::Request& request,
                   const BackendAnswer& answer);
    // The login is checked again on the clock, at spread times; a revoked one ends the session.
    void checkTokenLater(Session& session);
    void checkToken(const std::string& sessionId);
    // Why the session holds more than its bounds allow; empty when it does not.
    std::string overflowing(const Session& session) const;

    const Settings& settings_;
    Scheduler& scheduler_;
    BackendLink& backend_;
    LinkAdmission& links_;
    Post post_;
    Ending ending_;
    std::unordered_map<std::string, std::unique_ptr<Session>> sessions_;
    std::unordered_map<std::int64_t, Session*> byUser_;
    bool stopping_ = false;
};

} // namespace talvine::arena
