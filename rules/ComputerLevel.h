#pragma once
// The practice computer's strength, chosen at the practice launch and kept in the stored preferences.
#include <string>
#include <string_view>

namespace talvine::board {

enum class ComputerLevel {
    Easy,   // the one-ply MinMax, the default
    Medium, // a bounded search that blocks and builds threats, with a slip now and then
    Hard,   // perfect play
};

// The preference that keeps the chosen level, as its name ("Easy", "Medium" or "Hard").
inline constexpr const char* ComputerLevelKey = "COMPUTER_LEVEL";

std::string levelName(ComputerLevel level);
// The level of a stored name; Easy for anything else (a missing or unreadable preference).
ComputerLevel levelFromName(std::string_view name);

} // namespace talvine::board
