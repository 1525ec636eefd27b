#pragma once
// The text form of the game messages written in pairs: {"TAG":"...", "KEY":"VALUE", ...} with the pairs
// separated by ", ", every value a JSON string, keys and values JSON-escaped, fields in their fixed order.
// Also how long a chat text is for the room service, which carries every game message as one.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace talvine::protocol::messages {

using Field = std::pair<std::string_view, std::string_view>;

// Any message in the text form above; bytes that are not UTF-8 become U+FFFD.
std::string writeMessage(std::string_view tag, std::initializer_list<Field> fields);

// Length of a UTF-8 text in UTF-16 units, as the room service measures it (a bad byte counts as one).
std::size_t utf16Length(std::string_view utf8);
// Whether the room service takes the text as a chat line: 1 to rooms::MaxChatUnits UTF-16 units.
bool fitsChat(std::string_view text);

} // namespace talvine::protocol::messages
