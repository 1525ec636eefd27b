#pragma once
// The rule a player's name meets ("UPDATE_PROFILE"): 2 to 20 characters of letters, digits, spaces
// and . _ -. The app says so before it sends one; the backend holds to it and has the last word on
// letters outside ASCII, which the app leaves to it.
#include <cstddef>
#include <string_view>

#include "protocol/Passwords.h"

namespace talvine::protocol {

inline constexpr std::size_t kMinNameCharacters = 2;
inline constexpr std::size_t kMaxNameCharacters = 20;

enum class NameProblem { None, TooShort, TooLong, Character };

constexpr NameProblem nameProblem(std::string_view utf8) {
    const std::size_t n = characters(utf8);
    if (n < kMinNameCharacters) return NameProblem::TooShort;
    if (n > kMaxNameCharacters) return NameProblem::TooLong;
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80) continue;
        const bool fits = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
                          c == '.' || c == '_' || c == '-';
        if (!fits) return NameProblem::Character;
    }
    return NameProblem::None;
}

} // namespace talvine::protocol
