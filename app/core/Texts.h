#pragma once
// The texts the player reads, one key per text, grouped by the screen that shows them. Wording is
// changed here and nowhere else; a text with a number or a name in it is a function of that value.
#include <array>
#include <string>
#include <string_view>

namespace talvine::core::texts {

// Leaderboard (the lobby's trophy button)
namespace leaderboard {
inline constexpr std::string_view Open = "Leaders";
inline constexpr std::string_view Title = "Leaderboard";
inline constexpr std::string_view TopRating = "Top rating";
inline constexpr std::string_view ThisWeek = "This week";
inline constexpr std::string_view Empty = "Nobody is ranked here yet.";
inline constexpr std::string_view NotRanked = "Not ranked yet: finish an online game";
inline constexpr std::string_view Failed = "The leaderboard could not be loaded.";
inline constexpr std::string_view NoAnswer = "The server did not answer.";
inline constexpr std::string_view Retry = "Retry";
inline std::string place(long long place) {
    return "#" + std::to_string(place);
}
inline std::string own(long long place, long long value) {
    return "You: #" + std::to_string(place) + " \u00b7 " + std::to_string(value);
}
} // namespace leaderboard

// Profile (the lobby's avatar): the player's own
namespace profile {
inline constexpr std::string_view Title = "Profile";
inline constexpr std::string_view ChangeAvatar = "Tap to change your avatar";
inline constexpr std::string_view NamePlaceholder = "Your name";
inline constexpr std::string_view Save = "Save";
inline constexpr std::string_view Rating = "Rating";
inline constexpr std::string_view Games = "Games";
inline constexpr std::string_view Wins = "Wins";
inline constexpr std::string_view Losses = "Losses";
inline constexpr std::string_view Draws = "Draws";
inline constexpr std::string_view LongestStreak = "Longest winning streak";
inline constexpr std::string_view CoinsWon = "Coins won";
inline constexpr std::string_view Failed = "Your profile could not be loaded.";
inline constexpr std::string_view NoAnswer = "The server did not answer.";
inline constexpr std::string_view Retry = "Retry";
inline constexpr std::string_view NotSaved = "Your profile could not be saved. Check your connection and try again.";
inline constexpr std::string_view NameTooShort = "Names have at least 2 characters.";
inline constexpr std::string_view NameTooLong = "Names have at most 20 characters.";
inline constexpr std::string_view NameCharacters = "Names may hold letters, digits, spaces and . _ - only.";
inline constexpr std::string_view NameLimitNote = "Names have at most 20 characters";
inline constexpr std::string_view Unchanged = "Nothing to save: change your name or avatar first.";
} // namespace profile

// Opponent's profile (a tap on the opponent's seat) and the report of a player
namespace opponent {
inline constexpr std::string_view Title = "Player";
inline constexpr std::string_view Report = "Report";
inline constexpr std::string_view Reported = "Reported";
inline constexpr std::string_view Failed = "This player's profile could not be loaded.";
inline constexpr std::string_view NoAnswer = "The server did not answer.";
inline constexpr std::string_view Retry = "Retry";
inline constexpr std::string_view ReportTitle = "Report player";
inline std::string reportQuestion(const std::string& name) {
    return "Why are you reporting " + name + "? The last lines of this match's chat go with the report.";
}
inline constexpr std::string_view Abuse = "Abuse";
inline constexpr std::string_view Cheating = "Cheating";
inline constexpr std::string_view Other = "Other";
inline constexpr std::string_view Send = "Send report";
inline constexpr std::string_view ChooseReason = "Choose a reason first.";
inline constexpr std::string_view NotSent = "The report could not be sent. Check your connection and try again.";
} // namespace opponent

// In-game chat: quick lines, emotes, mute
namespace chat {
inline constexpr std::array<std::string_view, 6> QuickLines = {"Good luck!", "Well played!", "Nice move!",
                                                               "Oops!",      "Thanks!",      "Good game!"};
// Faces the game's font draws (DejaVu Sans carries these code points).
inline constexpr std::array<std::string_view, 6> Emotes = {"\U0001F600", "\U0001F602", "\U0001F60E",
                                                           "\U0001F62E", "\U0001F622", "\u2665"};
inline constexpr std::string_view Quick = "\u263A";
inline constexpr std::string_view Mute = "Mute";
inline constexpr std::string_view Unmute = "Unmute";
inline constexpr std::string_view Muted = "Chat from your opponent is muted.";
inline constexpr std::string_view Report = "Report";
} // namespace chat

} // namespace talvine::core::texts
