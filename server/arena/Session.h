#pragma once
// One client's session: who it is, its link (absent while the link is down), the frames sent to it and
// not yet acknowledged (numbered, resent in order after a recovery), and its rooms.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>

#include "arena/Link.h"
#include "arena/Scheduler.h"

namespace talvine::arena {

struct Session {
    static constexpr int DefaultRating = 1500;
    std::string id; // the secret a recovery presents
    std::int64_t user = 0;
    std::string userName;    // the user's id in decimal, as connect names it
    std::string displayName; // the backend's name for the user: every line and game request of theirs shows it
    std::string token;       // the login token, checked again now and then (a password change revokes it)
    TimerId tokenCheck = 0;
    int rating = DefaultRating; // from the backend's word on the login, for matchmaking
    std::shared_ptr<Link> link;
    std::uint64_t nextSeq = 1;
    std::deque<std::pair<std::uint64_t, std::shared_ptr<const std::string>>> unacked; // numbers and bodies
    std::size_t unackedBytes = 0; // as they go out again: bodies and frame heads
    std::uint64_t lastRequest = 0;
    Millis droppedAt = 0;
    TimerId expiry = 0;
    std::set<std::string> rooms;      // joined
    std::set<std::string> subscribed; // receives their chat
    int createdEmpty = 0;             // rooms created that nobody has joined yet

    // Numbers the frame body, keeps it until acknowledged and sends it if the link is up.
    void push(std::shared_ptr<const std::string> body);
    // Every frame up to seq has arrived (seq below nextSeq: only frames sent can be acknowledged).
    void acknowledge(std::uint64_t seq);
    // Sends every kept frame after seq, in order (a recovery).
    void resendAfter(std::uint64_t seq);
};

} // namespace talvine::arena
