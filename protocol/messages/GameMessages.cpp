/*
 * Assembles a message by appending pairs to a single string, and measures chat text by walking its
 * UTF-8 lead bytes, so the limit is tested without converting the text.
 */
#include "protocol/messages/GameMessages.h"

#include "protocol/rooms/JsonText.h"
#include "protocol/rooms/RoomProtocol.h"

namespace talvine::protocol::messages {

using rooms::jsontext::appendQuoted;

std::string writeMessage(std::string_view tag, std::initializer_list<Field> fields) {
    std::string out = "{\"TAG\":";
    appendQuoted(out, tag);
    // The separator goes before each pair because the tag is already written; without fields the
    // result is {"TAG":"RESIGN"}.
    for (const auto& [key, value] : fields) {
        out += ", ";
        appendQuoted(out, key);
        out += ':';
        appendQuoted(out, value);
    }
    out += '}';
    return out;
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 || lead >= 0xF8 ? 1
                                   : lead >= 0xF0              ? 4
                                   : lead >= 0xE0              ? 3
                                   : lead >= 0xC0              ? 2
                                                               : 1;
        bool whole = i + length <= utf8.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(utf8[i + k]) & 0xC0) == 0x80;
        // Only the first byte of a broken sequence is consumed: E2 82 at the end of a text counts
        // 2 units, one per byte.
        if (!whole) {
            ++units, ++i;
            continue;
        }
        // Four-byte sequences need a surrogate pair in UTF-16.
        units += length == 4 ? 2 : 1;
        i += length;
    }
    return units;
}

bool fitsChat(std::string_view text) {
    const std::size_t units = utf16Length(text);
    return units > 0 && units <= rooms::MaxChatUnits;
}

} // namespace talvine::protocol::messages
