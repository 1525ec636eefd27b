#pragma once
// A scored move of the minimax engine. A fresh one holds row -1, col -1, value 0.

namespace talvine::board {

struct GamePlay {
    // A drop just made: (row, col, -1).
    static GamePlay moveDone(int row, int col) { return {row, col, -1}; }
    // A candidate move with its score.
    static GamePlay possibleMove(int row, int col, int value) { return {row, col, value}; }
    // A bare score to compare against: (-1, -1, value).
    static GamePlay moveToCompare(int value) { return {-1, -1, value}; }

    bool operator==(const GamePlay&) const = default;

    int row = -1;
    int col = -1;
    int value = 0;
};

} // namespace talvine::board
