#pragma once
// Tags of the game-server messages, spelled exactly as the server speaks them.
#include <algorithm>
#include <array>
#include <string_view>

namespace talvine::protocol::messages::tags {

// Sent by the app.
inline constexpr std::string_view GameRequest = "GAME_REQUEST";
inline constexpr std::string_view Move = "Move";
inline constexpr std::string_view TurnReceived = "TURN_RECIEVED";
inline constexpr std::string_view LeaveGame = "LEAVE_GAME";
inline constexpr std::string_view MoveComplete = "MoveComplete";
inline constexpr std::string_view Resign = "RESIGN";
inline constexpr std::string_view Rematch = "REMATCH";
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
inline constexpr std::string_view StakeSettled = "STAKE_SETTLED";
inline constexpr std::string_view MatchFound = "MATCH_FOUND";
inline constexpr std::string_view RematchOffer = "REMATCH_OFFER";
inline constexpr std::string_view RematchAccepted = "REMATCH_ACCEPTED";
inline constexpr std::string_view RematchClosed = "REMATCH_CLOSED";

// The messages a player may send: the room service takes no other from a room's members, so the game
// server's own messages come only from the game server.
inline constexpr std::array SentByPlayer = {GameRequest,  Move,   TurnReceived, LeaveGame,
                                            MoveComplete, Resign, Rematch,      Chat};

constexpr bool sentByPlayer(std::string_view tag) {
    return std::find(SentByPlayer.begin(), SentByPlayer.end(), tag) != SentByPlayer.end();
}

} // namespace talvine::protocol::messages::tags
