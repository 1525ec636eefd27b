#pragma once
// The key a per-address limit counts a client under. A subscriber is handed a whole IPv6 prefix (a /64
// as a rule) and may use any address in it, so an IPv6 client counts by its prefix; an IPv4 client, also
// one a dual-stack socket shows as ::ffff:a.b.c.d, by its address.
#include <string>
#include <string_view>

#include <boost/asio/ip/address.hpp>

namespace talvine::server {

// "a.b.c.d" for IPv4; for IPv6 the first v6PrefixBits bits as "prefix::/bits" (the address itself when
// they are 128 or more).
std::string addressKey(const boost::asio::ip::address& address, int v6PrefixBits);
// The same for an address as text; text that is not an IP address is its own key.
std::string addressKey(std::string_view address, int v6PrefixBits);

} // namespace talvine::server
