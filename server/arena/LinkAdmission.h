#pragma once
// Which links the arena takes and how much each may ask: the connection limits (in all and per address),
// the request rate of one link and of one user over all their links, the refused frames that close a
// link, and the handshake, login and idle limits, swept once a second. Holds every live link.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "arena/Link.h"
#include "arena/Scheduler.h"
#include "arena/Settings.h"

namespace talvine::arena {

// The key a client's address is counted under: an IPv4 address itself (also one an IPv6 socket reports),
// an IPv6 address by its first ipv6PrefixLength bits, since one subscriber commonly holds a whole /64.
std::string addressGroup(const std::string& address, int ipv6PrefixLength);

class LinkAdmission {
public:
    LinkAdmission(const Settings& settings, Scheduler& scheduler);
    ~LinkAdmission();
    LinkAdmission(const LinkAdmission&) = delete;
    LinkAdmission& operator=(const LinkAdmission&) = delete;

    // TCP accepted; false: over the connection limits, or the arena is stopping.
    bool admit(const std::shared_ptr<Link>& link);
    // A connection not taken (over a limit, or not accepted for want of descriptors): logged at most once a
    // second, with the number refused since the last line.
    void refused(const std::string& why);
    void opened(Link& link); // WebSocket handshake done
    void heard(Link& link);  // a ping or any frame
    // One request within the link's rate; false when it is over it.
    bool allow(Link& link);
    // One request within the user's rate, over all their links (the same rate as a link's: a user has one
    // session); false when over it. Spent only once the backend has said whose a login is, so nobody
    // spends another's allowance.
    bool allowUser(std::int64_t user);
    // Whether the user has a request left, spending nothing (before the backend is asked whose a login is).
    bool userMayAsk(std::int64_t user);
    // A refused frame; too many close the link.
    void strike(Link& link);
    // The link is gone: no longer held (returned, so it lives while its session lets go of it); null when
    // it was not held.
    std::shared_ptr<Link> forget(Link& link);
    // The held link, or null (closed meanwhile).
    std::shared_ptr<Link> held(Link& link) const;
    // The arena stops: no more links, and every one is closed.
    void closeAll(std::string_view why);
    std::size_t count() const { return links_.size(); }

private:
    void sweep();
    double refill(Allowance& allowance) const; // brought up to date; the tokens now
    bool spend(Allowance& allowance) const;
    Allowance& ofUser(std::int64_t user);

    const Settings& settings_;
    Scheduler& scheduler_;
    std::unordered_map<Link*, std::shared_ptr<Link>> links_;
    std::unordered_map<std::string, int> perAddress_;
    std::unordered_map<std::int64_t, Allowance> perUser_; // only users with part of it spent
    TimerId sweepTimer_ = 0;
    bool stopping_ = false;
    int refusals_ = 0; // since the last line about them
    bool refusalsLogged_ = false;
    Millis lastRefusalLine_ = 0;
};

} // namespace talvine::arena
