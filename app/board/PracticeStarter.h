#pragma once
// Who has the first move of a practice game: chosen with the computer's level and kept in the stored
// preferences; "Play again" then swaps it from game to game.
#include <string>
#include <string_view>

namespace talvine::board {

enum class PracticeStarter {
    User, // the default
    Computer,
    Random, // drawn for each new board
};

// The preference that keeps the choice, as its name ("User", "Computer" or "Random").
inline constexpr const char* PracticeStarterKey = "PRACTICE_STARTER";

std::string starterName(PracticeStarter starter);
// The choice of a stored name; User for anything else (a missing or unreadable preference).
PracticeStarter starterFromName(std::string_view name);

} // namespace talvine::board
