#pragma once
// The backend's form API: the action a request names in "TAG", the fields the app adds to every
// request, and the "status" of every reply. Spelled exactly as on the wire.
#include <array>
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

inline constexpr std::array All = {AddAction, UserInfo,       Login,         LoginGoogle,   UserExist,
                                   Otp,       VerifyOtp,      NewPassword,   ResetPassword, MakePaymentRequest,
                                   Account,   PaymentHistory, RedeemHistory, GameHistory,   VideoReward};

} // namespace action

// What a one-time code is for: "type" of "OTP".
namespace otp {

inline constexpr std::string_view SignUp = "SIGN_UP";
// A new password for the number's account ("RESET_PASSWORD" with the code sets it).
inline constexpr std::string_view ResetPassword = "RESET_PASSWORD";

} // namespace otp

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
