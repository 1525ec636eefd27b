/*
 * Turns a practice level into the name kept in the preferences and back.
 */
#include "rules/ComputerLevel.h"

namespace talvine::board {

std::string levelName(ComputerLevel level) {
    switch (level) {
    case ComputerLevel::Medium:
        return "Medium";
    case ComputerLevel::Hard:
        return "Hard";
    // Breaks to the final return, which also covers values outside the enum.
    case ComputerLevel::Easy:
        break;
    }
    return "Easy";
}

ComputerLevel levelFromName(std::string_view name) {
    if (name == "Medium") return ComputerLevel::Medium;
    if (name == "Hard") return ComputerLevel::Hard;
    return ComputerLevel::Easy;
}

} // namespace talvine::board
