#pragma once
// A gateway's room operations (RoomOperations.h): each session's room requests go to the room's host over
// one internal link per host, and the host's frames for the session come back into the session's own
// numbered frames here. Which host: a new room on the least loaded live host, a join by id with the one
// statement that takes its seat and names its host, a join by properties with the directory's atomic
// claim of a seat at the stake (then a join of that room), and the rest to the host that holds the room.
// A session's requests keep their order whatever the directory's lookups take. On each host the session
// opens with its own login (checked there again), before anything else of it goes.
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <boost/asio/io_context.hpp>

#include "arena/InternalLink.h"
#include "arena/RoomOperations.h"
#include "arena/SessionRegistry.h"
#include "arena/Settings.h"
#include "arena/directory/DirectoryLink.h"
#include "common/ServerClock.h"

namespace talvine::arena {

class GatewayRooms : public RoomOperations {
public:
    static constexpr std::size_t kDirectoryWorkers = 4;
    GatewayRooms(boost::asio::io_context& io, directory::RoomDirectory& directory, server::Clock& wallClock,
                 SessionRegistry& sessions, const Settings& settings, std::string secret, std::string self);
    ~GatewayRooms() override;
    GatewayRooms(const GatewayRooms&) = delete;
    GatewayRooms& operator=(const GatewayRooms&) = delete;

    void request(Session& session, Link& link, const protocol::rooms::Request& request) override;
    void sessionEnded(Session& session) override;
    // The gateway stops: the links to the hosts close.
    void stop();
    // The sessions opened on hosts (for tests).
    std::size_t remoteSessions() const;

private:
    using Request = protocol::rooms::Request;
    // One session as a host knows it: opening (its connect sent, the rest waits) or open.
    struct Remote {
        bool open = false;
        std::vector<std::pair<std::uint64_t, std::string>> waiting; // requests (id, written for the host), in order
        int creates = 0;                                            // creates sent whose reply names a room to remember
        std::uint64_t heard = 0;                                    // the last numbered frame from the host
        std::uint64_t acked = 0;                                    // the last acknowledged to the host
        std::size_t unackedBytes = 0;                               // of the frames heard since
        bool ackDue = false;
        std::string hostSession;           // the host's id of it, which a recovery there presents
        std::map<std::string, bool> rooms; // joined there, and whether a game is running in each
    };
    struct Host {
        std::string address;
        std::shared_ptr<InternalLink> link; // null until open
        bool connecting = false;
        bool wasOpen = false;            // a link that opened once: lost again before it opens, the host is lost
        std::vector<std::string> outbox; // frames written before the link opened
        std::unordered_map<std::string, Remote> sessions;
    };
    struct Queue {
        std::deque<Request> requests;
        bool busy = false; // a directory lookup is out for the first one
    };

    void pump(const std::string& sessionId);
    void route(const std::string& sessionId, Request request);
    // Runs the lookup on the directory's worker, then done on this thread with the session still there.
    void lookup(const std::string& sessionId, std::function<void(directory::RoomDirectory&)> work,
                std::function<void(Session&, bool ok)> done);
    void forward(Session& session, const std::string& host, const std::string& address, const Request& request);
    void sendToHost(Host& host, const std::string& hostId, std::string frame);
    void fromHost(const std::string& hostId, std::string_view frame);
    void hostGone(const std::string& hostId, const std::shared_ptr<InternalLink>& link);
    // Opens the link to the host; its sessions there are recovered when they were open before.
    void connectTo(const std::string& hostId);
    // The host cannot be reached: its sessions' players are told their rooms there are gone (a game running
    // ends as abandoned: the cluster has the backend give the stakes back once the host is found dead).
    void hostLost(const std::string& hostId);
    void tellLost(Session& session, const Remote& remote);
    // What the host's frame says of the session's rooms there: a game started or ended, a room closed.
    void watch(Remote& remote, std::string_view body);
    void refuse(Session& session, const Request& request, std::uint8_t code, const std::string& why);
    void sendAck(const std::string& hostId, const std::string& sessionId);

    boost::asio::io_context& io_;
    server::Clock& wall_;
    SessionRegistry& sessions_;
    const Settings& settings_;
    std::string secret_, self_;
    InternalLimits limits_;
    std::unordered_map<std::string, Host> hosts_;
    std::unordered_map<std::string, Queue> queues_;
    std::unordered_map<std::string, std::string> roomHosts_; // rooms sessions here have been sent to
    bool stopping_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The directory's workers, each with a connection of its own: a session's lookups go one at a time
    // (Queue), different sessions' to whichever worker is next. Last: they deliver into the members above.
    std::vector<std::unique_ptr<directory::DirectoryLink>> directory_;
    std::size_t nextWorker_ = 0;
};

} // namespace talvine::arena
