/*
 * Converts the game record's landing position into a grid row, and reports a column that can take
 * no token as -1 with a log line. Callers need only test for a negative row.
 */
#include "board/GameRules.h"

#include <exception>
#include <string>

#include "platform/log/Log.h"

namespace talvine::board {

GameRules::GameRules(int rows, int columns) : total_row(rows), total_column(columns) {}

int GameRules::getTopTokenInRow(const State& record, int column) const {
    if (column < 0 || column >= total_column) {
        log::error("Column " + std::to_string(column) + " is outside the board of " + std::to_string(total_column) +
                   " columns");
        return -1;
    }
    try {
        // Asked first, so that getRowPosition is called only for a column with room.
        if (record.checkFullColumn(column)) {
            log::info("The column " + std::to_string(column + 1) + " is full. Select another column.");
            return -1;
        }
        // The record counts rows from the top.
        const int row = total_row - 1 - record.getRowPosition(column);
        // With 6 rows, a record position of 5 gives row 0 at the bottom and 0 gives row 5; a
        // position of 6 gives -1 and goes on to the error.
        if (row >= 0 && row < total_row) return row;
        log::error("No cell at row " + std::to_string(row) + ", column " + std::to_string(column));
    } catch (const std::exception& e) {
        log::error(e.what());
    }
    return -1;
}

} // namespace talvine::board
