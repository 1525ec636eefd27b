#pragma once
// The rule a new password meets: the app says so before it sends one, the backend holds to it.
#include <cstddef>
#include <string_view>

namespace talvine::protocol {

inline constexpr std::size_t kMinPasswordCharacters = 6;

// The characters of a UTF-8 text: its code points, each counted at its first byte.
constexpr std::size_t characters(std::string_view utf8) {
    std::size_t n = 0;
    for (const char c : utf8)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace talvine::protocol
