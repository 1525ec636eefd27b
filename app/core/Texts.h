#pragma once
// The texts the player reads, one key per text, grouped by the screen that shows them. Wording is
// changed here and nowhere else; a text with a number or a name in it is a function of that value.
#include <string>
#include <string_view>

namespace talvine::core::texts {

// The practice launch: who has the first move
inline constexpr std::string_view whoStarts = "Who starts";
inline constexpr std::string_view youStart = "You start";
inline constexpr std::string_view computerStarts = "Computer starts";
inline constexpr std::string_view randomStart = "Random";

// The board: the game's line and whose turn it is
inline std::string practiceLevel(std::string_view level) {
    return "Practice \u00b7 " + std::string(level);
}
inline constexpr std::string_view twoPlayersGame = "Two players";
inline constexpr std::string_view onlineGame = "Online match";
inline constexpr std::string_view getReady = "Get ready...";
inline constexpr std::string_view yourTurn = "Your turn";
inline constexpr std::string_view computerThinking = "Computer is thinking...";
inline std::string seatTurn(std::string_view name) {
    return std::string(name) + "'s turn";
}

// The board: practice help
inline constexpr std::string_view undoMove = "Undo";
inline constexpr std::string_view hintMove = "Hint";
inline constexpr std::string_view hintSearching = "Thinking...";
inline constexpr std::string_view hintsOffInHard = "Hints are off in Hard games.";
inline constexpr std::string_view waitForYourTurn = "Wait for your turn.";
inline constexpr std::string_view waitForComputer = "Wait for the computer's move.";
inline constexpr std::string_view nothingToUndo = "Nothing to take back yet.";
inline constexpr std::string_view gameIsOver = "The game is over.";

// How to play (first game, and the settings)
inline constexpr std::string_view howToPlay = "How to play";
inline constexpr std::string_view rulesDropTitle = "Drop your discs";
inline constexpr std::string_view rulesDropText =
    "Tap a column to drop a disc; it falls to the lowest free cell. On a computer, keys 1 to 7 drop too.";
inline constexpr std::string_view rulesWinTitle = "Connect four";
inline constexpr std::string_view rulesWinText =
    "Four of your discs in a row, a column or a diagonal win. A full board with no four is a draw.";
inline constexpr std::string_view rulesOnlineTitle = "Playing online";
inline constexpr std::string_view rulesOnlineText =
    "Both players stake the table's coins and the winner takes the prize. Each turn has a timer: when it "
    "runs out a disc drops for you, and a second time in a row loses the match.";
inline constexpr std::string_view rulesNext = "Next";
inline constexpr std::string_view rulesSkip = "Skip";
inline constexpr std::string_view rulesPlay = "Play";
inline constexpr std::string_view rulesDone = "Done";

} // namespace talvine::core::texts
