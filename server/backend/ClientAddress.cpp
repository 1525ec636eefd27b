#include "backend/ClientAddress.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "backend/ServiceSettings.h"

namespace talvine::backend {

namespace {

namespace ip = boost::asio::ip;

// An IPv4 client of a dual-stack listener shows as ::ffff:a.b.c.d; it is the same client as a.b.c.d.
ip::address plain(const ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, a.to_v6());
    return a;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool parse(std::string_view text, ip::address& out) {
    boost::system::error_code ec;
    out = ip::make_address(std::string(text), ec);
    if (ec) return false;
    // A zone ("fe80::1%eth0") names an interface of the sender, not a client.
    if (out.is_v6() && out.to_v6().scope_id() != 0) return false;
    out = plain(out);
    return true;
}

} // namespace

TrustedProxies TrustedProxies::fromConfig(const nlohmann::json& cfg) {
    const auto list = HttpSettings::from(cfg).trustedProxies;
    if (list.is_null()) return {};
    if (!list.is_array()) throw std::invalid_argument("http.trusted_proxies must be a list of IP addresses");
    TrustedProxies out;
    for (const auto& entry : list) {
        if (!entry.is_string()) throw std::invalid_argument("http.trusted_proxies must be a list of IP addresses");
        const auto& text = entry.get_ref<const std::string&>();
        ip::address a;
        if (!parse(trimmed(text), a))
            throw std::invalid_argument("http.trusted_proxies: \"" + text + "\" is not an IP address");
        out.proxies_.push_back(a);
    }
    return out;
}

bool TrustedProxies::trusts(const ip::address& a) const {
    return std::find(proxies_.begin(), proxies_.end(), plain(a)) != proxies_.end();
}

std::string TrustedProxies::clientAddress(const ip::address& peer, std::string_view forwardedFor) const {
    std::string own = plain(peer).to_string();
    if (!trusts(peer)) return own;
    // From the right: each trusted proxy names the one before it. The first entry no proxy of ours wrote
    // is the client; whatever stands left of it came from the client and may be forged.
    std::string_view rest = forwardedFor;
    std::string nearest = own;
    while (!trimmed(rest).empty()) {
        auto comma = rest.rfind(',');
        std::string_view entry = trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(0, comma);
        ip::address a;
        if (!parse(entry, a)) return own; // a balancer writes addresses only: this header is not its own
        nearest = a.to_string();
        if (!trusts(a)) return nearest;
    }
    // Every entry was a proxy of ours (or there were none): the left-most is as near the client as known.
    return nearest;
}

} // namespace talvine::backend
