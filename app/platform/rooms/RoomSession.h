#pragma once
// The room-service client's session protocol (protocol/rooms/RoomProtocol.h) apart from any socket or
// thread: requests numbered and kept until their reply finds them, numbered frames acknowledged, and a
// dropped link recovered within the allowance: the session reports 9, tries again and again (and at
// once on recoverConnection), resumes where it was, takes what it missed once and in order, sends again
// what the service had not seen, and reports 8.
//
// A transport feeds it: the link's events and text frames in, and what the session asks of the Link
// (open, send, close) carried out. Timers run on the clock the session is given: the transport calls
// runTimers() once nextTimer() has come (and asks nextTimer() again after every call). Results go to
// `report`. Every call comes from one thread, the transport's.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/rooms/RoomListener.h"
#include "protocol/rooms/RoomFrames.h"

namespace talvine::rooms {

class RoomSession {
public:
    using Clock = std::chrono::steady_clock;
    using Report = std::function<void(ListenerKind, std::function<void(RoomListener&)>)>;

    static constexpr auto kReplyTimeout = std::chrono::seconds(15);             // for connect and recover
    static constexpr std::uint64_t kAckEvery = protocol::rooms::AckEveryFrames; // numbered frames
    static constexpr auto kAckAfter = std::chrono::milliseconds(protocol::rooms::AckWithinMs);
    static constexpr auto kCloseAfterDisconnect = std::chrono::milliseconds(100); // lets it go out
    static constexpr std::size_t kMaxKeptChats = 256;                             // chats kept for a resend until seen

    // What the session asks of its transport.
    class Link {
    public:
        virtual ~Link() = default;
        // Drops the link in use, if any, and opens a new one: linkOpened() or linkLost() follows.
        virtual void open(const std::string& host, int port) = 0;
        // A text frame on the open link, after those before it (nothing while none is open).
        virtual void send(std::string frame) = 0;
        // Drops the link at once, with what it had not sent yet; nothing of it follows.
        virtual void close() = 0;
    };

    RoomSession(Link& link, Report report, std::function<Clock::time_point()> now);

    // The client's operations (RoomClient.h).
    void initialize(const std::string& appKey, const std::string& host, int port);
    void setRecoveryAllowance(int seconds);
    void connect(const std::string& userName, const std::string& authData);
    void joinLobby();
    void createRoom(const std::string& name, const std::string& owner, int maxUsers,
                    const std::optional<Properties>& properties);
    void joinRoom(const std::string& roomId);
    void joinRoomWithProperties(const std::optional<Properties>& properties);
    void subscribeRoom(const std::string& roomId);
    void unsubscribeRoom(const std::string& roomId);
    void leaveRoom(const std::string& roomId);
    void sendChat(const std::string& text);
    void recoverConnection();
    void disconnect();

    // From the transport: the link asked for is open, or it failed or dropped; a frame arrived on it.
    void linkOpened();
    void linkLost();
    void frameReceived(std::string_view text);

    // When the next timer is due (nothing when none is set), and the timers due now.
    std::optional<Clock::time_point> nextTimer() const;
    void runTimers();

private:
    enum class State { Idle, Connecting, Connected, Recovering };
    using Request = protocol::rooms::Request;
    using ServiceFrame = protocol::rooms::ServiceFrame;
    struct Pending {
        Request request;
        bool sent = false;
    };

    void connection(std::uint8_t code);
    void openLink();
    void closeLink();
    void lost();
    void end(std::uint8_t code);
    void sendOpening();
    void scheduleAttempt();
    void attempt();
    void request(Request r);
    void fail(const Request& r, std::uint8_t code);
    void failAll(std::uint8_t code);
    void outcome(const std::string& op, const RoomOutcome& o);
    void reply(const ServiceFrame& f);
    void connectReply(const ServiceFrame& f);
    void event(const ServiceFrame& f);
    void acknowledgeSoon();
    void acknowledge();

    Link& link_;
    Report report_;
    std::function<Clock::time_point()> now_;

    bool initialized_ = false;
    std::string appKey_, host_;
    int port_ = 0;
    std::chrono::seconds allowance_{120};

    State state_ = State::Idle;
    std::string user_, auth_, session_;
    std::uint64_t nextId_ = 1;
    std::uint64_t openingId_ = 0; // the connect or recover awaiting its reply
    std::uint64_t lastSeq_ = 0, acked_ = 0;
    std::map<std::uint64_t, Pending> pending_; // requests without their reply yet, in id order
    std::string joinedRoom_;                   // where chat goes
    Clock::time_point droppedAt_{};
    int attempts_ = 0;

    // Timers; those of a link (the reply awaited, the close after a disconnect) end with it.
    std::optional<Clock::time_point> replyDue_, retryDue_, ackDue_, closeDue_;
};

} // namespace talvine::rooms
