/*
 * Finds where a dropped token lands by climbing a column from the bottom. Each failure is logged
 * and ends in -1, so callers have one value to test.
 */
#include "board/rules/GameRules.h"

#include "platform/log/Log.h"

#include <exception>
#include <string>

namespace talvine::board {

GameRules::GameRules(int rows, int columns) : total_row(rows), total_column(columns) {}

int GameRules::getTopTokenInRow(const CellGrid& cells, int column) const {
    if (column < 0 || column >= total_column) {
        log::error("Column " + std::to_string(column) + " is outside the board of " + std::to_string(total_column) +
                   " columns");
        return -1;
    }
    try {
        // The first blank cell from below is the landing row: with rows 0 and 1 taken the answer
        // is 2. A full column runs through the loop and returns -1 without a log entry.
        for (int row = 0; row < total_row; ++row) {
            const CellState* state = cells.cellState(row, column);
            if (state == nullptr) {
                log::error("No cell at row " + std::to_string(row) + ", column " + std::to_string(column));
                return -1;
            }
            if (state->isBlank) return row;
        }
    } catch (const std::exception& e) {
        log::error(e.what());
    } catch (...) {
        log::error("Unknown failure while reading the board");
    }
    return -1;
}

} // namespace talvine::board
