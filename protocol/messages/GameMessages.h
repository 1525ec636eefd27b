#pragma once
// Texts of the messages the app sends to the game server: {"TAG":"...", "KEY":"VALUE", ...} with the pairs
// separated by ", ", every value a JSON string, keys and values JSON-escaped, fields in their fixed order.
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace talvine::protocol::messages {

using Field = std::pair<std::string_view, std::string_view>;

// The room service refuses chat texts longer than this many UTF-16 units.
inline constexpr std::size_t MaxTextUnits = 1000;

// Any message in the text form above; bytes that are not UTF-8 become U+FFFD.
std::string writeMessage(std::string_view tag, std::initializer_list<Field> fields);

// {"TAG":"GAME_REQUEST", "DISPLAY_NAME":name, "PIC":avatar}
std::string gameRequest(std::string_view displayName, std::string_view pic);
// {"TAG":"Move", "VALUE":column}
std::string move(int column);
// {"TAG":"TURN_RECIEVED"}
std::string turnReceived();
// {"TAG":"LEAVE_GAME"}
std::string leaveGame();
// {"TAG":"CHAT", "player":name, "message":line, "player_id":id}
std::string chat(std::string_view player, std::string_view message, int playerId);
// {"TAG":"MoveComplete", "GAME_OVER":"True"/"False", "WINNER":winner}
std::string moveComplete(bool gameOver, int winner);

// Length of a UTF-8 text in UTF-16 units, as the room service measures it (a bad byte counts as one).
std::size_t utf16Length(std::string_view utf8);

} // namespace talvine::protocol::messages
