/*
 * Gives the writers and the readers of the messages one spelling for each key. Lookups compare
 * keys exactly, so changing the case of a value here changes what both sides write and accept.
 */
#pragma once
// Field names of the game-server messages, spelled exactly as the server speaks them; a chat line's are
// lower case.
#include <string_view>

namespace talvine::protocol::messages::keys {

inline constexpr std::string_view Tag = "TAG";
inline constexpr std::string_view RoomData = "ROOM_DATA";
// A single player at the top level of a message, as in a turn or a win; entries of the room and
// rating lists use PLAYER_ID instead.
inline constexpr std::string_view Player = "PLAYER";
inline constexpr std::string_view PlayerId = "PLAYER_ID";
inline constexpr std::string_view DisplayName = "DISPLAY_NAME";
inline constexpr std::string_view Pic = "PIC";
// Its meaning depends on the tag: a column in Move and MOVE_DONE, seconds in TIME_VALUE.
inline constexpr std::string_view Value = "VALUE";
inline constexpr std::string_view Cells = "CELL";
inline constexpr std::string_view Row = "row";
inline constexpr std::string_view Column = "column";
inline constexpr std::string_view Reason = "REASON";
inline constexpr std::string_view GameOver = "GAME_OVER";
inline constexpr std::string_view Winner = "WINNER";
inline constexpr std::string_view Stake = "STAKE";
inline constexpr std::string_view Prize = "PRIZE";
inline constexpr std::string_view Ratings = "RATINGS";
inline constexpr std::string_view Rating = "RATING";
inline constexpr std::string_view Change = "CHANGE";
inline constexpr std::string_view Room = "ROOM";
inline constexpr std::string_view Seconds = "SECONDS";
inline constexpr std::string_view Accept = "ACCEPT";
// A chat line.
inline constexpr std::string_view ChatPlayer = "player";
inline constexpr std::string_view ChatMessage = "message";
inline constexpr std::string_view ChatPlayerId = "player_id";

} // namespace talvine::protocol::messages::keys
