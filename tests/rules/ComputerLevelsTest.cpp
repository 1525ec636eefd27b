#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BoardPicture.h"
#include "rules/ComputerLevel.h"
#include "rules/ComputerPlayer.h"
#include "rules/HardPlayer.h"
#include "rules/MediumPlayer.h"
#include "rules/SeededRandom.h"
#include "rules/Solver.h"

namespace talvine::board {
namespace {

using test::boardFrom;
using test::O;
using test::X;

// One game on a fresh record; Easy only ever plays O, the letter the app's computer has.
// Returns the winner's letter, 0 for a draw; the columns played go to moves when given.
int playGame(ComputerPlayer& x, ComputerPlayer& o, bool xFirst, std::vector<int>* moves = nullptr) {
    State board;
    int letter = xFirst ? X : O;
    while (!board.checkGameOver()) {
        const int col = (letter == X ? x : o).chooseColumn(board, letter);
        EXPECT_TRUE(board.isValidMove(col)) << "column " << col;
        if (!board.isValidMove(col)) return 0;
        if (moves) moves->push_back(col);
        board.makeMove(col, letter);
        letter = -letter;
    }
    return board.winner;
}

struct Tally {
    int wins = 0; // by X
    int losses = 0;
    int draws = 0;
};

// Both players draw from one source, so a seed replays the whole series.
Tally series(ComputerLevel xLevel, ComputerLevel oLevel, int games, bool alternateFirst, std::uint64_t seed) {
    SeededRandom random(seed);
    const auto x = ComputerPlayer::make(xLevel, random);
    const auto o = ComputerPlayer::make(oLevel, random);
    Tally t;
    for (int g = 0; g < games; ++g) {
        const int winner = playGame(*x, *o, !alternateFirst || g % 2 == 0);
        (winner == X ? t.wins : winner == O ? t.losses : t.draws)++;
    }
    return t;
}

void report(const std::string& what, const Tally& t) {
    ::testing::Test::RecordProperty(what, std::to_string(t.wins) + " won, " + std::to_string(t.losses) + " lost, " +
                                              std::to_string(t.draws) + " drawn");
}

TEST(ComputerLevels, HardPlayingFirstWinsEverySeededGame) {
    for (const ComputerLevel opponent : {ComputerLevel::Easy, ComputerLevel::Medium}) {
        const Tally t = series(ComputerLevel::Hard, opponent, 100, false, 17);
        report("Hard first vs " + levelName(opponent), t);
        EXPECT_EQ(t.wins, 100) << levelName(opponent) << ": " << t.losses << " lost, " << t.draws << " drawn";
    }
}

TEST(ComputerLevels, MediumBeatsEasyInMostOfAHundredGames) {
    // Half of the games each side starts.
    const Tally t = series(ComputerLevel::Medium, ComputerLevel::Easy, 100, true, 2024);
    report("Medium vs Easy, each starting half", t);
    EXPECT_GE(t.wins, 90) << t.losses << " lost, " << t.draws << " drawn";
}

TEST(ComputerLevels, MediumLosesEveryGameToHard) {
    const Tally t = series(ComputerLevel::Hard, ComputerLevel::Medium, 100, false, 99);
    report("Hard first vs Medium", t);
    EXPECT_EQ(t.wins, 100) << t.losses << " lost, " << t.draws << " drawn";
}

TEST(ComputerLevels, MediumTakesWinsAndBlocksEvenWhenItWouldSlip) {
    // X can complete the bottom row in column 3; O must block there.
    const State block = boardFrom({".......", ".......", ".......", ".......", "O......", "XXX.O.."});
    // O completes its column 6 rather than blocking anything.
    const State win = boardFrom({".......", ".......", ".......", "......O", "......O", "XXX.X.O"});
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        SeededRandom random(seed);
        MediumPlayer medium(random);
        EXPECT_EQ(medium.chooseColumn(block, O), 3);
        EXPECT_EQ(medium.chooseColumn(win, O), 6);
    }
}

TEST(ComputerLevels, MediumNeverPlaysUnderTheOpponentsWinningCell) {
    // X wins at (row 4, column 3) once that cell can be reached: O must not drop into column 3.
    const State s = boardFrom({".......", ".......", ".......", ".......", "XXX.O..", "OOX.XOX"});
    for (std::uint64_t seed = 0; seed < 40; ++seed) {
        SeededRandom random(seed);
        MediumPlayer medium(random);
        EXPECT_NE(medium.chooseColumn(s, O), 3);
    }
}

TEST(ComputerLevels, HardKeepsTheExactScoreAfterTheBook) {
    // Middle-game positions of the benchmark files: the solver answers, and its column is a best one.
    HardPlayer hard;
    Solver referee(16);
    for (const char* moves : {"52753311433677442422121", "5554224333234511764415115",
                              "2252576253462244111563365343671351441", "274552224131661"}) {
        const auto p = Position::fromMoves(moves);
        ASSERT_TRUE(p) << moves;
        const int column = hard.chooseColumn(*p);
        const auto scores = referee.analyse(*p);
        ASSERT_TRUE(scores[column]) << moves;
        EXPECT_EQ(*scores[column], referee.solve(*p)) << moves;
    }
    // On the app's record: the only move that does not lose at once is the block of column 0.
    const State s = boardFrom({".......", ".......", "X..O...", "X..X...", "XO.O...", "OOXXOX."});
    EXPECT_EQ(hard.chooseColumn(s, O), 0);
}

TEST(ComputerLevels, ASeedReplaysAGameMoveForMove) {
    // Medium against Easy draws for both sides; nothing but the source they are given may decide.
    const auto game = [](std::uint64_t seed) {
        SeededRandom random(seed);
        const auto x = ComputerPlayer::make(ComputerLevel::Medium, random);
        const auto o = ComputerPlayer::make(ComputerLevel::Easy, random);
        std::vector<int> moves;
        playGame(*x, *o, false, &moves);
        return moves;
    };
    EXPECT_EQ(game(3), game(3));
    EXPECT_NE(game(3), game(4));
}

TEST(ComputerLevels, LevelNamesReadBackAndAnythingElseIsEasy) {
    for (const ComputerLevel level : {ComputerLevel::Easy, ComputerLevel::Medium, ComputerLevel::Hard})
        EXPECT_EQ(levelFromName(levelName(level)), level);
    for (const char* name : {"", "hard", "Impossible", "Hard "}) EXPECT_EQ(levelFromName(name), ComputerLevel::Easy);
}

} // namespace
} // namespace talvine::board
