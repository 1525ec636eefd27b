#pragma once
// The rule a player's name meets ("UPDATE_PROFILE"): profile::MinName to profile::MaxName characters of
// letters (of any script), digits, spaces and . _ -. The app says so before it sends one; the backend
// holds to it. Text that is not well-formed UTF-8, controls, invisible and direction-changing marks and
// the Latin-1 symbols are refused, so a name cannot hide or reorder what is shown around it.
#include <cstddef>
#include <string_view>

#include "protocol/Actions.h"

namespace talvine::protocol {

enum class NameProblem { None, TooShort, TooLong, Character };

// The code point that starts at utf8[i], i moved past it; false for a malformed, overlong or surrogate one.
constexpr bool nextCodePoint(std::string_view utf8, std::size_t& i, char32_t& cp) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(utf8[k]); };
    const unsigned char lead = byte(i);
    const std::size_t length = lead < 0x80           ? 1
                               : (lead >> 5) == 0x6  ? 2
                               : (lead >> 4) == 0xE  ? 3
                               : (lead >> 3) == 0x1E ? 4
                                                     : 0;
    if (length == 0 || i + length > utf8.size()) return false;
    cp = length == 1 ? lead : lead & (0xFF >> (length + 1));
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (byte(i + k) & 0x3F);
    }
    constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
    return true;
}

constexpr bool nameCharacter(char32_t c) {
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' ||
               c == '_' || c == '-';
    if (c < 0xC0 || c == 0xD7 || c == 0xF7) return false;                           // C1 controls, Latin-1 symbols
    if ((c >= 0x2000 && c <= 0x206F) || c == 0xFEFF) return false;                  // spaces, invisible and bidi marks
    if ((c >= 0xFFF0 && c <= 0xFFFF) || (c >= 0xE000 && c <= 0xF8FF)) return false; // specials, private use
    return true;
}

constexpr NameProblem nameProblem(std::string_view utf8) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < utf8.size(); ++n) {
        char32_t c = 0;
        if (!nextCodePoint(utf8, i, c) || !nameCharacter(c)) return NameProblem::Character;
    }
    if (n < profile::MinName) return NameProblem::TooShort;
    if (n > profile::MaxName) return NameProblem::TooLong;
    return NameProblem::None;
}

} // namespace talvine::protocol
