#pragma once
// Which links the arena takes and how much each may ask: the connection limits (in all and per address),
// the request rate of one link, the refused frames that close it, and the handshake, login and idle
// limits, swept once a second. Holds every live link.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "arena/Link.h"
#include "arena/Scheduler.h"
#include "arena/Settings.h"

namespace talvine::arena {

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

    const Settings& settings_;
    Scheduler& scheduler_;
    std::unordered_map<Link*, std::shared_ptr<Link>> links_;
    std::unordered_map<std::string, int> perAddress_;
    TimerId sweepTimer_ = 0;
    bool stopping_ = false;
    int refusals_ = 0; // since the last line about them
    bool refusalsLogged_ = false;
    Millis lastRefusalLine_ = 0;
};

} // namespace talvine::arena
