// Practice help on the board (undo, hint), who starts, the game and turn line, and desktop play: number keys,
// the hover preview and the back key.
#include "board/PracticeHelp.h"

#include <set>

#include <nlohmann/json.hpp>

#include "BoardFixture.h"
#include "board/HoverPreview.h"
#include "board/PracticeStarter.h"
#include "platform/random/Random.h"
#include "platform/ui/Button.h"
#include "rules/ComputerLevel.h"
#include "rules/OpeningBook.h"
#include "rules/Position.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

// Fixture for practice games. It adds to the board fixture a way to open a game at a stored level
// and starter, to step engine time until the user may move, and to snapshot the whole position so
// that two moments can be compared as JSON.
struct Help : BoardFixture {
    prefs::PrefsStore& store() { return engine.services().get<prefs::PrefsStore>(); }
    board::PracticeHelp& help() {
        return *engine.findByPath("Canvas/PracticeHelp")->getComponent<board::PracticeHelp>();
    }
    bool mine() { return gm().match().TurnPlayer == gm().match().CurrentUser; }
    // The turn alone is not enough: a token still falling is not yet in its cell, so a snapshot or
    // a tap made then would catch the board half changed.
    bool settledOnMine() { return mine() && !board().dropping(); }

    // A practice game at level, who starts as stored, run to its first turn.
    void openPractice(const char* level, const char* starter = "User") {
        // Both settings are stored before the board opens, because the starter is settled on
        // opening. Writing both each time keeps a loop's earlier choice from leaking into the next
        // game.
        store().setString(board::ComputerLevelKey, level);
        store().setString(board::PracticeStarterKey, starter);
        openBoard(lobby::prepareComputerGame);
        // Two seconds take the game past its "Get ready..." phase to a first turn. When the
        // computer starts it is still thinking then, so the wait below also covers its opening
        // move.
        engine.advance(2.0);
        untilMine();
    }
    void untilMine() {
        // Checks before stepping, so it costs no time when the user can already move. The limit of
        // 400 steps of 0.01 is 4 seconds of engine time; reaching it fails nothing here, so
        // callers find out through their own expectations. A finished game ends the wait too, as
        // no further turn would come.
        for (int i = 0; i < 400 && !settledOnMine() && !gm().match().GameOver; ++i) engine.advance(0.01);
    }
    // The user drops into col and the computer answers.
    void playAndAnswer(int col) {
        tapColumn(col);
        // Lets the user's token land and the turn pass to the computer before the wait for the
        // user's next turn begins.
        engine.advance(0.2);
        untilMine();
    }

    // Everything a move or an undo changes: every cell as shown, the game record, the turn and the count.
    json state() {
        // The cells as drawn and the game record are captured separately, so an undo that restored
        // only one of them would show up as a difference.
        json cells = json::array();
        for (auto& row : board().cell)
            for (board::TokenCell* c : row)
                cells.push_back({c->isBlank, c->playerIndex, c->TokenImage->spriteName(), c->Glow->activeSelf(),
                                 c->SelectedCircle->activeSelf()});
        json record = json::array();
        // The record counts rows from the top, the cells above from the bottom: cell row 2 is
        // record row 3 on six rows. The two arrays are therefore not in the same order, which does
        // not matter for comparing snapshots with each other.
        for (int r = 0; r < board::State::Rows; ++r)
            for (int c = 0; c < board::State::Columns; ++c) record.push_back(board().theBoard.gameBoard(r, c));
        const auto& last = board().theBoard.lastMove;
        const core::MatchState& m = gm().match();
        // The turn is stored as a word rather than a pointer, so a failure prints readably and a
        // turn that belongs to nobody stays distinct from the computer's.
        return {{"cells", cells},
                {"record", record},
                {"last", {last.row, last.col, last.value}},
                {"winner", board().theBoard.winner},
                {"winCells", board().theBoard.winCells.size()},
                {"turn", m.TurnPlayer == m.CurrentUser ? "user"
                         : m.TurnPlayer == m.Opponent  ? "computer"
                                                       : "none"},
                {"moves", board().moveCount()},
                {"over", m.GameOver}};
    }
    std::string note() { return text("Canvas/PracticeHelp/Note"); }
};

// Two full rounds are played and then taken back one at a time, each undo being compared with the
// snapshot made before that round, for both starters and two levels.
TEST_F(Help, UndoBringsBackTheWholePositionBeforeTheUsersMoveAndTheComputersReply) {
    for (const char* starter : {"User", "Computer"})
        for (const char* level : {"Easy", "Medium"}) {
            SCOPED_TRACE(std::string(starter) + " starts, " + level);
            openPractice(level, starter);
            // When the computer starts, this snapshot already holds its opening token, which undo
            // must leave in place: there is no user move before it to take back.
            const json start = state();
            EXPECT_TRUE(help().UndoButton->unavailable) << "nothing to take back yet";
            playAndAnswer(3);
            const json afterOne = state();
            ASSERT_EQ(afterOne["moves"], start["moves"].get<int>() + 2) << "the move and the computer's reply";
            playAndAnswer(2);
            // Guards the test itself: if the second round had changed nothing, the undo below
            // would pass without doing any work.
            ASSERT_NE(state(), afterOne);
            engine.advance(0.01);
            EXPECT_FALSE(help().UndoButton->unavailable);

            tap("Canvas/PracticeHelp/Undo");
            EXPECT_EQ(state(), afterOne);
            // Longer than the computer's second of thought, so a move left pending by the undo
            // would have shown by now.
            engine.advance(1.5);
            EXPECT_EQ(state(), afterOne) << "the computer does not move again: it is the user's turn";
            tap("Canvas/PracticeHelp/Undo");
            EXPECT_EQ(state(), start);
            // One undo more than there were rounds. The unavailable button still takes the tap and
            // answers with a note, leaving the position alone.
            tap("Canvas/PracticeHelp/Undo");
            EXPECT_EQ(state(), start);
            EXPECT_EQ(note(), "Nothing to take back yet.");
            // The game goes on from there as from a fresh position.
            playAndAnswer(4);
            // Counted from the start snapshot, so the total is 2 when the user started and 3 when
            // the computer did.
            EXPECT_EQ(state()["moves"], start["moves"].get<int>() + 2);
        }
}

TEST_F(Help, UndoWaitsWhileTheComputerThinksAndEndsWithTheGame) {
    openPractice("Easy");
    tapColumn(3);
    engine.advance(0.2); // landed: the computer's second of thought
    // Taken after the user's token landed and before the reply, so a refused undo must leave
    // exactly this one-move position.
    const json thinking = state();
    engine.advance(0.01);
    EXPECT_TRUE(help().UndoButton->unavailable);
    EXPECT_EQ(text("Canvas/TurnLine/Turn"), "Computer is thinking...");
    tap("Canvas/PracticeHelp/Undo");
    EXPECT_EQ(state(), thinking);
    EXPECT_EQ(note(), "Wait for the computer's move.");
    engine.advance(board::PracticeHelp::NoteSeconds + 0.1);
    EXPECT_EQ(note(), "") << "the reason goes after a while";
    untilMine();
    EXPECT_EQ(text("Canvas/TurnLine/Turn"), "Your turn");

    // The one-ply computer never blocks a column: four in column 0 win, and nothing is taken back after.
    while (!gm().match().GameOver && engine.time() < t0 + 60) {
        // Taps only on a settled user turn. Column 0 is used until it is full, then column 6, so
        // the loop always has a column to try; its limit of 60 seconds of engine time stops a game
        // that never ends.
        if (settledOnMine()) tapColumn(board().theBoard.isValidMove(0) ? 0 : 6);
        engine.advance(0.1);
    }
    ASSERT_TRUE(gm().match().GameOver);
    const json over = state();
    // Calls the board directly instead of tapping the button, so the refusal is shown to be the
    // board's own rule and not just the button's state.
    EXPECT_FALSE(board().undo());
    EXPECT_EQ(state(), over);
}

TEST_F(Help, AHintMarksTheBooksColumnUntilItsTimeOrTheNextMove) {
    openPractice("Medium");
    EXPECT_EQ(text("Canvas/TurnLine/Game"), "Practice \u00b7 Medium");
    tap("Canvas/PracticeHelp/Hint");
    // The search answers from its own thread, so the test waits for the result itself instead of
    // guessing how much engine time it needs.
    ASSERT_TRUE(settleWithoutTime([&] { return help().hintColumn() >= 0; }));
    // The empty board's perfect move, the one the Hard computer's book and solver would play.
    const int expected = *board::OpeningBook::builtIn().move(board::Position());
    EXPECT_EQ(help().hintColumn(), expected);
    ASSERT_TRUE(shown("Canvas/BoardOverlay/HintMark"));
    // Only the horizontal position is compared, as the mark stands for a column and not for one
    // cell.
    EXPECT_EQ(object("Canvas/BoardOverlay/HintMark").position.x, cell(0, expected).gameObject().position.x);
    screenshot("board-practice-hint.png");
    engine.advance(board::PracticeHelp::HintSeconds + 0.05);
    EXPECT_FALSE(shown("Canvas/BoardOverlay/HintMark")) << "a few seconds, then it goes";

    tap("Canvas/PracticeHelp/Hint");
    ASSERT_TRUE(settleWithoutTime([&] { return help().hintColumn() >= 0; }));
    // This second hint is ended by a move after 0.01 seconds, well before its time runs out, which
    // separates the two ways a hint can go.
    tapColumn(0);
    engine.advance(0.01);
    EXPECT_EQ(help().hintColumn(), -1) << "the next move ends it";
    EXPECT_FALSE(shown("Canvas/BoardOverlay/HintMark"));
}

TEST_F(Help, ALongHintSearchKeepsTheFramesGoingAndAMoveDropsIt) {
    openPractice("Easy");
    playAndAnswer(0); // an edge opening: the user's position is out of the book, a long search
    tap("Canvas/PracticeHelp/Hint");
    engine.advance(0.05);
    // Stops the test here if the search has already finished, since the rest only means something
    // while one is under way.
    ASSERT_TRUE(help().searching());
    EXPECT_EQ(text("Canvas/PracticeHelp/Hint/Text"), "Thinking...");
    EXPECT_TRUE(help().HintButton->unavailable);
    // The frames run on meanwhile: the user plays, and the search gives way.
    tapColumn(6);
    engine.advance(0.05);
    EXPECT_FALSE(help().searching());
    EXPECT_EQ(text("Canvas/PracticeHelp/Hint/Text"), "Hint");
    untilMine();
    // The wait comes after the turn is back with the user, when a hint could be shown again. An
    // answer from the dropped search would belong to an older position.
    EXPECT_FALSE(settleWithoutTime([&] { return help().hintColumn() >= 0; }, 0.3)) << "no late answer";
}

TEST_F(Help, HardGamesHaveNoHintsAndSayWhy) {
    openPractice("Hard");
    engine.advance(0.01);
    EXPECT_TRUE(help().HintButton->unavailable);
    // The tap on the unavailable button is deliberate: it must give the reason and start no
    // search.
    tap("Canvas/PracticeHelp/Hint");
    EXPECT_EQ(note(), "Hints are off in Hard games.");
    EXPECT_FALSE(help().searching());
    EXPECT_EQ(text("Canvas/TurnLine/Game"), "Practice \u00b7 Hard");
}

TEST_F(Help, WhoStartsFollowsTheStoredChoiceAndRandomDrawsEither) {
    struct Case {
        const char* stored;
        bool userStarts;
    };
    // A stored text that names no known choice, such as "Anyone", falls back to the user starting.
    for (const Case& c : {Case{"User", true}, Case{"Computer", false}, Case{"", true}, Case{"Anyone", true}}) {
        store().setString(board::PracticeStarterKey, c.stored);
        openBoard(lobby::prepareComputerGame);
        // There is no wait for the user's turn here: that would let the computer move first and
        // hide who started.
        engine.advance(2.0);
        EXPECT_EQ(mine(), c.userStarts) << c.stored;
        EXPECT_EQ(board().userStarts(), c.userStarts) << c.stored;
    }
    std::set<bool> drawn;
    store().setString(board::PracticeStarterKey, "Random");
    // Fixed seeds make the draws the same on every run. The loop stops once both starters have
    // appeared; if 16 seeds give only one, the count below fails.
    for (std::uint64_t seed = 1; seed <= 16 && drawn.size() < 2; ++seed) {
        random::seed(seed);
        openBoard(lobby::prepareComputerGame);
        engine.advance(2.0);
        drawn.insert(mine());
    }
    EXPECT_EQ(drawn.size(), 2u);
}

TEST_F(Help, TheLevelPanelRemembersWhoStarts) {
    tap("Canvas/Card/PlayComputer");
    EXPECT_TRUE(shown("Canvas/LevelPanel/Card/Starts/You/Chosen"));
    tap("Canvas/LevelPanel/Card/Starts/Computer");
    // The choice is stored on the tap itself, before a level is picked, and the board opened
    // further down reads it from there.
    EXPECT_EQ(store().getString(board::PracticeStarterKey), "Computer");
    EXPECT_TRUE(shown("Canvas/LevelPanel/Card/Starts/Computer/Chosen"));
    EXPECT_FALSE(shown("Canvas/LevelPanel/Card/Starts/You/Chosen"));
    EXPECT_TRUE(shown("Canvas/LevelPanel")) << "the level still to choose";
    screenshot("practice-level-panel.png");
    tap("Canvas/LevelPanel/Card/Easy");
    engine.advance(0.05);
    ASSERT_EQ(engine.activeSceneName(), "Board");
    engine.advance(2.0);
    EXPECT_FALSE(mine());
    EXPECT_EQ(text("Canvas/TurnLine/Turn"), "Computer is thinking...");
}

TEST_F(Help, TheTurnLineNamesTheSeatsOnOneDeviceAndOnline) {
    openBoard(seatTwoPlayers);
    EXPECT_FALSE(shown("Canvas/PracticeHelp")) << "no practice help between two people";
    EXPECT_EQ(text("Canvas/TurnLine/Game"), "Two players");
    EXPECT_EQ(text("Canvas/TurnLine/Turn"), "Get ready...");
    engine.advance(2.0);
    EXPECT_EQ(text("Canvas/TurnLine/Turn"), "Red's turn");
    tapColumn(3);
    engine.advance(0.2);
    EXPECT_EQ(text("Canvas/TurnLine/Turn"), "Yellow's turn");
    screenshot("board-two-players-turn.png");

    openOnline(7, 9);
    EXPECT_FALSE(shown("Canvas/PracticeHelp"));
    // Online nobody has the turn until the server names a player. Id 9 is shown by the opponent's
    // name, while the user's own id 7 reads "Your turn" and not the user's name.
    serverSays(R"({"TAG":"TURN","PLAYER":9})");
    engine.advance(0.01);
    EXPECT_EQ(text("Canvas/TurnLine/Game"), "Online match");
    EXPECT_EQ(text("Canvas/TurnLine/Turn"), "Ravi's turn");
    serverSays(R"({"TAG":"TURN","PLAYER":7})");
    engine.advance(0.01);
    EXPECT_EQ(text("Canvas/TurnLine/Turn"), "Your turn");
    serverSays(R"({"TAG":"WINNER_PLAYER","PLAYER":9,"CELL":[]})");
    engine.advance(0.01);
    EXPECT_EQ(text("Canvas/TurnLine/Turn"), "");
}

TEST_F(Help, NumberKeysDropThroughTheTapPathOnlyWhenTheBoardTakesInput) {
    openPractice("Easy");
    json pressed = send({{"cmd", "key"}, {"key", "4"}});
    EXPECT_TRUE(pressed["pressed"].get<bool>());
    engine.advance(0.2);
    EXPECT_FALSE(cell(0, 3).isBlank) << "key 4 is the fourth column";
    // Exactly one: after 0.2 seconds the user's token has landed and the computer is still
    // thinking.
    EXPECT_EQ(board().moveCount(), 1);
    // The computer's turn: the key reaches the cell, which takes no drop.
    send({{"cmd", "key"}, {"key", "1"}});
    engine.advance(0.05);
    EXPECT_TRUE(cell(0, 0).isBlank);
    untilMine();
    // Taken once the computer has replied, as the baseline that a key pressed under the leave
    // question must not change.
    const int moves = board().moveCount();

    // The back key asks before leaving; with the question up, keys reach nothing; the back key again stays.
    EXPECT_TRUE(send({{"cmd", "key"}, {"key", "escape"}})["closed"].get<bool>());
    ASSERT_TRUE(shown("Canvas/LeaveQuestion"));
    EXPECT_FALSE(send({{"cmd", "key"}, {"key", "2"}})["pressed"].get<bool>());
    engine.advance(0.2);
    EXPECT_EQ(board().moveCount(), moves);
    EXPECT_TRUE(send({{"cmd", "key"}, {"key", "escape"}})["closed"].get<bool>());
    EXPECT_FALSE(shown("Canvas/LeaveQuestion"));
    EXPECT_EQ(engine.activeSceneName(), "Board");
    EXPECT_FALSE(send({{"cmd", "key"}, {"key", "9"}})["pressed"].get<bool>()) << "no ninth column";
    // A digit without a column is a valid command that presses nothing; a key the command does not
    // know is refused as a whole, hence "ok" here and "pressed" above.
    EXPECT_FALSE(send({{"cmd", "key"}, {"key", "x"}})["ok"].get<bool>());
}

TEST_F(Help, TheHoverPreviewShowsTheDiscWhereItWouldLand) {
    openPractice("Easy");
    auto& preview = *engine.findByPath("Canvas/BoardOverlay")->getComponent<board::HoverPreview>();
    // The pointer is over row 5 while the ghost is expected in row 0: only the column under the
    // pointer counts, and the landing row comes from the tokens already there.
    EXPECT_EQ(send({{"cmd", "hover"}, {"path", "Canvas/Board/Cell 5,2"}})["over"], "Canvas/Board/Cell 5,2");
    engine.advance(0.01);
    ASSERT_EQ(preview.column(), 2);
    ASSERT_TRUE(shown("Canvas/BoardOverlay/Ghost"));
    EXPECT_EQ(sprite("Canvas/BoardOverlay/Ghost"), "Token/Red");
    EXPECT_EQ(object("Canvas/BoardOverlay/Ghost").position, cell(0, 2).gameObject().position) << "its landing cell";
    screenshot("board-hover-preview.png");

    tapColumn(2);
    engine.advance(0.2);
    EXPECT_FALSE(shown("Canvas/BoardOverlay/Ghost")) << "none on the computer's turn";
    untilMine();
    engine.advance(0.01);
    // The computer may have answered in the same column. If cell (1, 2) is still blank the next
    // token lands in row 1, otherwise the reply lies there and it lands in row 2.
    const int landing = cell(1, 2).isBlank ? 1 : 2;
    EXPECT_EQ(object("Canvas/BoardOverlay/Ghost").position, cell(landing, 2).gameObject().position);
    // Off the board, over a panel, or off the window: nothing.
    send({{"cmd", "hover"}, {"x", 360}, {"y", 1200}});
    engine.advance(0.01);
    EXPECT_FALSE(shown("Canvas/BoardOverlay/Ghost"));
    send({{"cmd", "hover"}, {"path", "Canvas/Board/Cell 2,4"}});
    send({{"cmd", "key"}, {"key", "escape"}});
    engine.advance(0.01);
    EXPECT_FALSE(shown("Canvas/BoardOverlay/Ghost")) << "the leave question covers the board";
    send({{"cmd", "key"}, {"key", "escape"}});
    engine.advance(0.01);
    // No new hover is sent after the question closes, so the preview must still know where the
    // pointer rests.
    EXPECT_TRUE(shown("Canvas/BoardOverlay/Ghost"));
    send({{"cmd", "hover"}, {"leave", true}});
    engine.advance(0.01);
    EXPECT_FALSE(shown("Canvas/BoardOverlay/Ghost"));
    // A hover that names no path, point or leave is refused.
    EXPECT_FALSE(send({{"cmd", "hover"}})["ok"].get<bool>());
}

} // namespace
} // namespace talvine::testing
