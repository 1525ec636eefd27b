/*
 * Bounds how many connections are held and how fast requests come, and closes links that stall. A
 * link enters through admit, which counts it under its address group, and must leave through
 * forget, which undoes that count. Rates are token allowances brought up to date only when used,
 * one inside each link and one per user in a map. A timer that rearms itself applies the time
 * limits and drops user allowances that are full again.
 */
#include "arena/LinkAdmission.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include <boost/asio/ip/address.hpp>
#include <spdlog/spdlog.h>

namespace talvine::arena {

namespace {
constexpr int kMaxStrikes = 20;
constexpr Millis kSweepEvery = 1000;
constexpr Millis kRefusalLineEvery = 1000; // a flood of refusals is one log line a second
} // namespace

std::string addressGroup(const std::string& address, int ipv6PrefixLength) {
    boost::system::error_code ec;
    const auto parsed = boost::asio::ip::make_address(address, ec);
    if (ec || !parsed.is_v6()) return address;
    const auto v6 = parsed.to_v6();
    // Under a /64 prefix the mapped IPv4 addresses would all fall into one group, so they are
    // counted as plain IPv4.
    if (v6.is_v4_mapped()) return boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6).to_string();
    auto bytes = v6.to_bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bits of this byte inside the prefix: for /60, bytes 0 to 6 keep 8, byte 7 keeps 60 - 56
        // = 4, the rest 0.
        const int kept = std::clamp(ipv6PrefixLength - 8 * static_cast<int>(i), 0, 8);
        // The cast keeps the low byte of the shifted mask: 4 kept bits give 0x0FF0, so 0xF0.
        bytes[i] = static_cast<unsigned char>(bytes[i] & (0xFF00 >> kept));
    }
    return boost::asio::ip::address_v6(bytes).to_string() + "/" + std::to_string(ipv6PrefixLength);
}

LinkAdmission::LinkAdmission(const Settings& settings, Scheduler& scheduler)
    : settings_(settings), scheduler_(scheduler) {
    sweepTimer_ = scheduler_.after(kSweepEvery, [this] { sweep(); });
}

LinkAdmission::~LinkAdmission() {
    // The pending job holds this, so it must not outlive the object.
    scheduler_.cancel(sweepTimer_);
}

bool LinkAdmission::admit(const std::shared_ptr<Link>& link) {
    if (stopping_) return false;
    if (links_.size() >= static_cast<std::size_t>(settings_.maxConnections)) {
        refused("the arena holds its most connections (max_connections)");
        return false;
    }
    // Stored in the link so that forget lowers the same count that is raised here.
    link->countedAs = addressGroup(link->address(), settings_.ipv6PrefixLength);
    int& count = perAddress_[link->countedAs];
    if (count >= settings_.maxConnectionsPerAddress) {
        refused("an address holds its most connections (max_connections_per_address): " + link->countedAs);
        return false;
    }
    ++count;
    link->openedAt = link->lastHeard = link->rate.at = scheduler_.now();
    link->rate.tokens = settings_.messageBurst;
    links_.emplace(link.get(), link);
    return true;
}

// Refusals at 0, 300 and 1200 ms give a line for 1 at once and a line for 2 at 1200; the one at
// 300 is only counted.
void LinkAdmission::refused(const std::string& why) {
    ++refusals_;
    const Millis now = scheduler_.now();
    if (refusalsLogged_ && now - lastRefusalLine_ < kRefusalLineEvery) return;
    spdlog::warn("{} connection(s) refused; the last: {}", refusals_, why);
    refusals_ = 0;
    refusalsLogged_ = true;
    lastRefusalLine_ = now;
}

void LinkAdmission::opened(Link& link) {
    link.open = true;
    // Restarting openedAt gives the login its own full time limit in sweep, apart from the
    // handshake's.
    link.openedAt = link.lastHeard = scheduler_.now();
}

void LinkAdmission::heard(Link& link) {
    link.lastHeard = scheduler_.now();
}

// Tokens are fractional, so frequent calls lose nothing: at 5 a second, 300 ms add 1.5. The cap
// keeps a long silence from saving up more than the burst.
double LinkAdmission::refill(Allowance& a) const {
    const Millis now = scheduler_.now();
    a.tokens = std::min(settings_.messageBurst,
                        a.tokens + static_cast<double>(now - a.at) * settings_.messagesPerSecond / 1000.0);
    a.at = now;
    return a.tokens;
}

bool LinkAdmission::spend(Allowance& a) const {
    if (refill(a) < 1) return false;
    a.tokens -= 1;
    return true;
}

bool LinkAdmission::allow(Link& link) {
    return spend(link.rate);
}

Allowance& LinkAdmission::ofUser(std::int64_t user) {
    auto [it, added] = perUser_.try_emplace(user);
    // A new entry starts full, which is why sweep can erase a full one without changing what the
    // user may ask.
    if (added) it->second = {settings_.messageBurst, scheduler_.now()};
    return it->second;
}

bool LinkAdmission::allowUser(std::int64_t user) {
    return spend(ofUser(user));
}

bool LinkAdmission::userMayAsk(std::int64_t user) {
    auto it = perUser_.find(user);
    // An unknown user has spent nothing, so the answer is yes and no entry is made.
    return it == perUser_.end() || refill(it->second) >= 1;
}

void LinkAdmission::strike(Link& link) {
    // The 20th refused frame is still tolerated; the 21st closes the link.
    if (++link.strikes > kMaxStrikes) link.close("too many refused requests");
}

std::shared_ptr<Link> LinkAdmission::forget(Link& link) {
    auto it = links_.find(&link);
    // A link that admit turned away ends here too, so its address count is not lowered for it.
    if (it == links_.end()) return nullptr;
    // Taken out before the erase, which could otherwise destroy the link the caller still refers
    // to.
    std::shared_ptr<Link> kept = std::move(it->second);
    links_.erase(it);
    if (auto a = perAddress_.find(link.countedAs); a != perAddress_.end() && --a->second <= 0) perAddress_.erase(a);
    return kept;
}

// Looks up by address alone and does not read the link itself.
std::shared_ptr<Link> LinkAdmission::held(Link& link) const {
    auto it = links_.find(&link);
    return it == links_.end() ? nullptr : it->second;
}

void LinkAdmission::closeAll(std::string_view why) {
    stopping_ = true;
    // A copy, because closing a link may lead to forget, which would change links_ during the
    // loop.
    std::vector<std::shared_ptr<Link>> all;
    for (auto& [p, l] : links_) all.push_back(l);
    for (auto& l : all) l->close(why);
}

void LinkAdmission::sweep() {
    const Millis now = scheduler_.now();
    const Millis handshake = Millis{settings_.handshakeSeconds} * 1000;
    const Millis idle = Millis{settings_.idleSeconds} * 1000;
    std::vector<std::shared_ptr<Link>> all;
    all.reserve(links_.size());
    for (auto& [p, l] : links_) all.push_back(l);
    // A user whose allowance is whole again needs no entry.
    for (auto it = perUser_.begin(); it != perUser_.end();)
        it = refill(it->second) >= settings_.messageBurst ? perUser_.erase(it) : std::next(it);
    for (auto& l : all) {
        if (l->closing) {
            // A closing link gets both limits together since it was last heard: with 10 and 60
            // seconds, the socket is dropped after 70.
            if (now - l->lastHeard >= handshake + idle) l->abort();
            continue;
        }
        // The first limit that applies gives the reason. A link whose connect is being checked is
        // spared the connect limit but can still be closed as idle.
        if (!l->open && l->silent() && now - l->openedAt >= Millis{settings_.quietSeconds} * 1000)
            l->close("nothing sent in time");
        else if (!l->open && now - l->openedAt >= handshake)
            l->close("no WebSocket handshake in time");
        else if (l->open && !l->session && !l->connecting && now - l->openedAt >= handshake)
            l->close("no connect in time");
        else if (now - l->lastHeard >= idle)
            l->close("idle");
    }
    sweepTimer_ = scheduler_.after(kSweepEvery, [this] { sweep(); });
}

} // namespace talvine::arena
