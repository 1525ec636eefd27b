/*
 * Turns a client address into a text key, masking IPv6 down to its prefix and passing unparsable
 * text through.
 */
#include "common/AddressKey.h"

#include <algorithm>

namespace talvine::server {

namespace ip = boost::asio::ip;

std::string addressKey(const ip::address& address, int v6PrefixBits) {
    if (address.is_v4()) return address.to_string();
    const ip::address_v6 v6 = address.to_v6();
    // Tested before masking: mapped addresses share their first 96 bits, so a /64 would put all
    // IPv4 clients under one key.
    if (v6.is_v4_mapped()) return ip::make_address_v4(ip::v4_mapped, v6).to_string();
    const int bits = std::clamp(v6PrefixBits, 0, 128);
    auto bytes = v6.to_bytes();
    for (int i = 0; i < 16; ++i) {
        // With 60 bits, bytes 0 to 6 keep 8, byte 7 keeps 4 (mask 0xf0) and the rest none.
        const int kept = std::clamp(bits - 8 * i, 0, 8);
        bytes[static_cast<std::size_t>(i)] &= static_cast<unsigned char>(0xff00u >> kept);
    }
    // The zone is left out: it names the receiver's interface, not the client.
    const std::string prefix = ip::address_v6(bytes).to_string();
    return bits == 128 ? prefix : prefix + "/" + std::to_string(bits);
}

std::string addressKey(std::string_view address, int v6PrefixBits) {
    boost::system::error_code ec;
    const auto parsed = ip::make_address(std::string(address), ec);
    if (ec) return std::string(address);
    return addressKey(parsed, v6PrefixBits);
}

} // namespace talvine::server
