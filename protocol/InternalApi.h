#pragma once
// The backend's internal API for the arena: JSON objects POSTed to BasePath + operation with the shared
// secret as a bearer token. Replies carry the same "status" values as the form API (protocol/Actions.h).
#include <string_view>

namespace talvine::protocol::internal {

inline constexpr std::string_view BasePath = "/internal/v1/";

namespace op {

// {"token"} -> the token's user: {"id", "name", "image"}.
inline constexpr std::string_view Token = "token";
// {"game_id", "room_id", "stake", "players"} -> takes the stake from every player, all or nothing.
inline constexpr std::string_view GameStart = "game/start";
// {"game_id", "result", "winner"} -> settles a running game. Both game operations answer with the game's
// record: {"game_id", "room_id", "stake", "status", "winner", "winning_amount", "commission", "players"}.
inline constexpr std::string_view GameFinish = "game/finish";

} // namespace op

// Values of "result" in GameFinish.
namespace result {

inline constexpr std::string_view Win = "win";
inline constexpr std::string_view Draw = "draw";
inline constexpr std::string_view Abandoned = "abandoned";

} // namespace result

// The "status" of a game record that was won (its winner was paid "winning_amount").
inline constexpr std::string_view WonStatus = "won";

} // namespace talvine::protocol::internal
