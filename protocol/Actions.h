#pragma once
// The backend's form API: the action a request names in "TAG", the fields the app adds to every
// request, and the "status" of every reply. Spelled exactly as on the wire.
#include <array>
#include <cstddef>
#include <string_view>

namespace talvine::protocol {

namespace action {

inline constexpr std::string_view AddAction = "ADD_ACTION";
inline constexpr std::string_view UserInfo = "USER_INFO";
inline constexpr std::string_view Login = "LOGIN";
inline constexpr std::string_view LoginGoogle = "LOGIN_GOOGLE";
inline constexpr std::string_view UserExist = "USER_EXIST";
inline constexpr std::string_view Otp = "OTP";
inline constexpr std::string_view VerifyOtp = "VERIFY_OTP";
inline constexpr std::string_view NewPassword = "NEW_PASSWORD";
inline constexpr std::string_view ResetPassword = "RESET_PASSWORD";
inline constexpr std::string_view MakePaymentRequest = "MAKE_PAYMENT_REQUEST";
inline constexpr std::string_view Account = "ACCOUNT";
inline constexpr std::string_view PaymentHistory = "PAYMENT_HISTORY";
inline constexpr std::string_view RedeemHistory = "REDEEM_HISTORY";
inline constexpr std::string_view GameHistory = "GAME_HISTORY";
inline constexpr std::string_view VideoReward = "VIDEO_REWARD";
// The player's own profile: data {"user_id", "name", "avatar", "rating", "games", "wins", "losses", "draws",
// "longest_streak", "coins_won"}.
inline constexpr std::string_view Profile = "PROFILE";
// Another player's: field "player_id" -> data {"user_id", "name", "avatar", "rating", "games"}.
inline constexpr std::string_view PlayerProfile = "PLAYER_PROFILE";
// Fields "name" (2 to 20 letters, digits, spaces, . _ -) and "avatar" (a picture of assets/Avatar, as
// "Avatar (6)") -> data {"name", "avatar"}.
inline constexpr std::string_view UpdateProfile = "UPDATE_PROFILE";
// Fields "board" (leaderboard::Rating or leaderboard::Week) and "page" (0-based) -> data {"board", "page",
// "pages", "rows": [{"place", "user_id", "name", "avatar", "value"}], "own": {"place", "value"}}.
inline constexpr std::string_view Leaderboard = "LEADERBOARD";
// Fields "player_id", "room_id", "reason" (report::Abuse, Cheating or Other) and "chat" (a JSON array of
// {"player", "text"}, at most report::MaxChatLines lines of at most report::MaxChatText characters).
inline constexpr std::string_view ReportPlayer = "REPORT_PLAYER";

inline constexpr std::array All = {AddAction, UserInfo,       Login,         LoginGoogle,   UserExist,
                                   Otp,       VerifyOtp,      NewPassword,   ResetPassword, MakePaymentRequest,
                                   Account,   PaymentHistory, RedeemHistory, GameHistory,   VideoReward,
                                   Profile,   PlayerProfile,  UpdateProfile, Leaderboard,   ReportPlayer};

} // namespace action

// What a one-time code is for: "type" of "OTP".
namespace otp {

inline constexpr std::string_view SignUp = "SIGN_UP";
// A new password for the number's account ("RESET_PASSWORD" with the code sets it).
inline constexpr std::string_view ResetPassword = "RESET_PASSWORD";

} // namespace otp

// The boards of "LEADERBOARD": by rating, or by coins won since Monday 00:00 UTC of this week.
namespace leaderboard {

inline constexpr std::string_view Rating = "rating";
inline constexpr std::string_view Week = "week";
inline constexpr int RowsPerPage = 20;
inline constexpr int MaxPages = 50;

} // namespace leaderboard

// "REPORT_PLAYER": why a player is reported, and the bounds of the chat lines sent with it.
namespace report {

inline constexpr std::string_view Abuse = "abuse";
inline constexpr std::string_view Cheating = "cheating";
inline constexpr std::string_view Other = "other";
inline constexpr std::size_t MaxChatLines = 50;
inline constexpr std::size_t MaxChatText = 200;

} // namespace report

// Profile limits of "UPDATE_PROFILE" (characters after trimming).
namespace profile {

inline constexpr std::size_t MinName = 2;
inline constexpr std::size_t MaxName = 20;
// The pictures a player may choose: "Avatar (1)" to "Avatar (49)" of assets/Avatar.
inline constexpr int AvatarCount = 49;

} // namespace profile

// Request fields: "TAG" names the action, the rest is the envelope the app adds to every request.
namespace field {

inline constexpr std::string_view Tag = "TAG";
inline constexpr std::string_view Key = "key";
inline constexpr std::string_view GameVersion = "gameVersion";
inline constexpr std::string_view Device = "device";
inline constexpr std::string_view Token = "token";
inline constexpr std::string_view Fcm = "fcm";
// Of the actions that move money ("MAKE_PAYMENT_REQUEST", "ACCOUNT", "VIDEO_REWARD"): made once per
// intent and sent again with every retry of it, so the backend does it once (16 to 64 of A-Z a-z 0-9 - _).
inline constexpr std::string_view RequestKey = "request_key";

} // namespace field

namespace status {

inline constexpr std::string_view Ok = "OK";
inline constexpr std::string_view NotOk = "NOT_OK";
// The login token is unknown or revoked: the app logs the user out.
inline constexpr std::string_view NotValid = "NOT_VALID";
// Refused for the rate of requests (where "NOT_OK" is an answer, as for "USER_EXIST"); "message" says so.
inline constexpr std::string_view Limited = "LIMITED";

} // namespace status

} // namespace talvine::protocol
