#pragma once
// The texts the player reads, one key per text, grouped by the screen that shows them. Wording is
// changed here and nowhere else; a text with a number or a name in it is a function of that value.
#include <string>
#include <string_view>

namespace talvine::core::texts {

// Board screen, online: resigning a game and its end
inline constexpr std::string_view ResignButton = "Resign";
inline constexpr std::string_view ResignTitle = "Resign this game?";
inline constexpr std::string_view ResignNoStake = "You lose this game.";
inline std::string resignStakeLost(int stake) {
    return "You lose your stake of " + std::to_string(stake) + (stake == 1 ? " coin." : " coins.");
}
inline constexpr std::string_view ResignKeepPlaying = "Play on";
inline constexpr std::string_view ResignConfirm = "Resign";
inline constexpr std::string_view OpponentResigned = "Your opponent resigned.";
inline constexpr std::string_view YouResigned = "You resigned.";

// Result panel, online: the rematch and the rating
inline constexpr std::string_view RematchButton = "Rematch";
inline std::string rematchCountdown(int seconds) {
    return "Rematch (" + std::to_string(seconds) + ")";
}
inline constexpr std::string_view RematchOpponentWants = "Your opponent wants a rematch";
inline constexpr std::string_view RematchWaiting = "Waiting for your opponent...";
inline constexpr std::string_view RematchStarting = "The rematch is starting...";
inline constexpr std::string_view RematchTitle = "Rematch";
inline constexpr std::string_view RematchOpponentDeclined = "Your opponent declined the rematch.";
inline constexpr std::string_view RematchOpponentLeft = "Your opponent has left.";
inline constexpr std::string_view RematchTimedOut = "The time for a rematch ran out.";
inline std::string rematchYouCannotPay(int stake) {
    return "You do not have enough coins for another game at " + std::to_string(stake) + ".";
}
inline std::string rematchOpponentCannotPay(int stake) {
    return "Your opponent does not have enough coins for another game at " + std::to_string(stake) + ".";
}
inline std::string rematchNeitherCanPay(int stake) {
    return "Neither of you has enough coins for another game at " + std::to_string(stake) + ".";
}
inline constexpr std::string_view RematchFailed = "The rematch could not start. Please try again.";
inline std::string ratingAfterGame(int rating, int change) {
    return "Rating " + std::to_string(rating) + " (" + (change >= 0 ? "+" : "") + std::to_string(change) + ")";
}

} // namespace talvine::core::texts
