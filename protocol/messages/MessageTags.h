#pragma once
// Tags of the game-server messages, spelled exactly as the server speaks them.
#include <string_view>

namespace talvine::protocol::messages::tags {

// Sent by the app.
inline constexpr std::string_view GameRequest = "GAME_REQUEST";
inline constexpr std::string_view Move = "Move";
inline constexpr std::string_view TurnReceived = "TURN_RECIEVED";
inline constexpr std::string_view LeaveGame = "LEAVE_GAME";
inline constexpr std::string_view MoveComplete = "MoveComplete";
// Both ways.
inline constexpr std::string_view Chat = "CHAT";
// Sent by the game server.
inline constexpr std::string_view RoomInfo = "ROOM_INFO";
inline constexpr std::string_view StartDeal = "START_DEAL";
inline constexpr std::string_view Turn = "TURN";
inline constexpr std::string_view TimeValue = "TIME_VALUE";
inline constexpr std::string_view MoveDone = "MOVE_DONE";
inline constexpr std::string_view WinnerPlayer = "WINNER_PLAYER";
inline constexpr std::string_view DrawGame = "DRAW_GAME";

} // namespace talvine::protocol::messages::tags
