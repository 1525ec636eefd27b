#pragma once
// The address a request comes from. Behind a load balancer every connection's peer is the balancer, so
// the address limits would count all players as one; the balancers named in "http.trusted_proxies" say
// who their client was in X-Forwarded-For. Nobody else is believed: the header is ignored unless the
// peer is one of them.
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/ip/address.hpp>
#include <nlohmann/json_fwd.hpp>

namespace talvine::backend {

class TrustedProxies {
public:
    TrustedProxies() = default;
    // "http.trusted_proxies" of the configuration (an absent setting trusts nobody); throws
    // std::invalid_argument naming an entry that is not an IP address, or when the setting is not a list
    // of strings.
    static TrustedProxies fromConfig(const nlohmann::json& cfg);

    bool empty() const { return proxies_.empty(); }
    bool trusts(const boost::asio::ip::address& a) const;
    // The client's address for a connection from `peer` carrying `forwardedFor` (every X-Forwarded-For
    // header's value, joined by commas): the right-most entry that is not a trusted proxy, when the peer
    // is trusted and that entry is an IP address; the peer's address otherwise.
    std::string clientAddress(const boost::asio::ip::address& peer, std::string_view forwardedFor) const;

private:
    std::vector<boost::asio::ip::address> proxies_;
};

} // namespace talvine::backend
