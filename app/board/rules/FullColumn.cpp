#include "platform/log/Log.h"
#include "rules/Bitboard.h"
#include "rules/State.h"

#include <stdexcept>
#include <string>

namespace talvine::board {

// The one rule that talks to the player (through the app's log), so it lives with the app.
bool State::checkFullColumn(int col) const {
    if (col < 0 || col >= Columns) throw std::out_of_range("column " + std::to_string(col) + " is outside 0..6");
    if (((x_ | o_) & bitboard::bit(0, col)) == 0) return false;
    log::info("The column " + std::to_string(col + 1) + " is full. Select another column.");
    return true;
}

} // namespace talvine::board
