#pragma once
// The backend's internal API for the arena: JSON objects POSTed to BasePath + operation with the shared
// secret as a bearer token. Replies carry the same "status" values as the form API (protocol/Actions.h).
#include <string_view>

namespace talvine::protocol::internal {

inline constexpr std::string_view BasePath = "/internal/v1/";

namespace op {

// {"token"} -> the token's user: {"id", "name", "image", "rating"} (rating: the rounded Glicko-2 rating,
// 1500 for a new player).
inline constexpr std::string_view Token = "token";
// {"game_id", "room_id", "stake", "players"} -> takes the stake from every player, all or nothing.
inline constexpr std::string_view GameStart = "game/start";
// {"game_id", "result", "winner"} -> settles a running game. Both game operations answer with the game's
// record: {"game_id", "room_id", "stake", "status", "winner", "winning_amount", "commission", "players"}.
// GameFinish adds "ratings": [{"id", "rating", "change"}] (rating after the game, change = after minus
// before), one a player of a won or drawn game and empty for an abandoned one; a repeated GameFinish of
// the same game answers with the same, as stored at the settlement.
inline constexpr std::string_view GameFinish = "game/finish";
// {"prefix"} -> settles as abandoned up to 100 running games whose id starts with prefix (an arena node's
// "<node id>:", ending in ':'), every stake returned: {"abandoned": N, "more": true while others remain}. A
// node found dead has its games ended this way; safe to repeat, and a game settled meanwhile stays as it is.
inline constexpr std::string_view GamesAbandon = "games/abandon";

} // namespace op

// Values of "result" in GameFinish.
namespace result {

inline constexpr std::string_view Win = "win";
inline constexpr std::string_view Draw = "draw";
inline constexpr std::string_view Abandoned = "abandoned";

} // namespace result

// The rating of a player with no rated game yet ("rating" of Token).
inline constexpr int NewPlayerRating = 1500;

// The "status" of a game record that was won (its winner was paid "winning_amount").
inline constexpr std::string_view WonStatus = "won";

} // namespace talvine::protocol::internal
