// The board controller, cells and seats offline, on the hand-advanced clock.
#include "BoardFixture.h"
#include "core/Texts.h"

namespace talvine::testing {
namespace {

using BoardController = BoardFixture;

// Steps the clock to just before and exactly onto the two-second mark, the way the timing tests
// here work: at 1.99 s nobody has the turn, at 2.00 s the user has it after a single turn change.
// The other tests rely on this and advance 2 s before their first tap. The grid is held as six
// rows of seven cells, with row 0 at the bottom.
TEST_F(BoardController, TheUserGetsTheFirstTurnTwoSecondsAfterTheGridIsBuiltAndNoTimerShows) {
    openBoard(lobby::prepareComputerGame);
    EXPECT_EQ(board().cell.size(), 6u);
    EXPECT_EQ(board().cell[0].size(), 7u);
    EXPECT_EQ(spriteAt(0, 0), "images/cell-blank");
    engine.advance(1.99);
    EXPECT_EQ(gm().match().TurnPlayer, nullptr);
    EXPECT_FALSE(shown("Canvas/LoadScreen")) << "the loading cover started the game after 1 s";
    EXPECT_EQ(gm().match().CurrentUser->TokenHolder->name, "Token/Red");
    EXPECT_EQ(gm().match().Opponent->TokenHolder->name, "Token/Yellow");
    EXPECT_EQ(text("Canvas/Seats/OpponentSeat/Text"), "Computer");
    engine.advance(0.01);
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().CurrentUser);
    EXPECT_EQ(turnChanges, 1);
    EXPECT_TRUE(shown("Canvas/Seats/PlayerSeat/TurnHolder"));
    EXPECT_FALSE(shown("Canvas/Seats/OpponentSeat/TurnHolder"));
    EXPECT_FALSE(shown("Canvas/TimerSlider"));
}

// Samples the column every 0.01 s to catch the token in each row it passes. Five rows at 0.02 s
// each make a fall of 0.10 s, which the ten steps cover exactly, so the token rests in row 0 when
// the loop ends.
TEST_F(BoardController, ATokenFallsThroughEveryRowAboveItsLandingCell) {
    openBoard(seatTwoPlayers);
    engine.advance(2.0);
    tapColumn(3);
    // Each row above the landing row shows the token for 0.01 s after a pause of 0.01 s.
    std::vector<std::pair<int, std::string>> seen;
    for (int step = 0; step < 10; ++step) {
        engine.advance(0.01);
        // Looks from the top row down, so the list comes out in falling order; a row seen twice or
        // left out would change it.
        for (int r = 5; r >= 1; --r)
            if (spriteAt(r, 3) == "Token/Red") seen.emplace_back(r, "red");
    }
    EXPECT_EQ(seen,
              (std::vector<std::pair<int, std::string>>{{5, "red"}, {4, "red"}, {3, "red"}, {2, "red"}, {1, "red"}}));
    EXPECT_EQ(spriteAt(0, 3), "Token/Red");
    EXPECT_FALSE(cell(0, 3).isBlank);
    EXPECT_EQ(cell(0, 3).playerIndex, -1) << "the offline user's id";
    EXPECT_TRUE(cell(0, 3).Glow->activeSelf());
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().Opponent) << "the turn passes once the token has landed";
    for (int r = 1; r < 6; ++r) EXPECT_EQ(spriteAt(r, 3), "images/cell-blank");

    // Taps while a token falls are ignored, so grid and record hold the same tokens.
    tapColumn(3);
    // This second tap arrives while yellow is still falling. Had it counted, another token would
    // lie in row 2 and in the record.
    tapColumn(3);
    engine.advance(0.5);
    EXPECT_EQ(spriteAt(1, 3), "Token/Yellow") << "the second player drops yellow";
    EXPECT_EQ(spriteAt(2, 3), "images/cell-blank");
    // The record numbers its rows from the top and the grid from the bottom, so grid row 1 is
    // record row 5 - 1 = 4, and the empty cell above it is record row 3.
    EXPECT_EQ(board().theBoard.gameBoard(4, 3), board::State::O);
    EXPECT_EQ(board().theBoard.gameBoard(3, 3), board::State::EMPTY);
    EXPECT_FALSE(cell(0, 3).Glow->activeSelf()) << "the previous highlight went off";
}

// Fills column 0 to the brim. A token for the top row has no row to fall through, so it lands
// without any clock time, and one tap more changes neither the turn nor the grid.
TEST_F(BoardController, ATokenIntoAColumnWithFiveTokensLandsAtOnceAndAFullColumnIsIgnored) {
    openBoard(seatTwoPlayers);
    engine.advance(2.0);
    // Five drops alternate from red to red and fill rows 0 to 4, which leaves row 5 for yellow.
    // Each 0.2 s is longer than the longest fall of 0.10 s.
    for (int i = 0; i < 5; ++i) {
        tapColumn(0);
        engine.advance(0.2);
    }
    tapColumn(0);
    // A frame without clock time: a token that had to fall would not have landed yet.
    engine.frame(0);
    EXPECT_EQ(spriteAt(5, 0), "Token/Yellow") << "the top row does not fall";
    engine.advance(0.2);
    const auto turnBefore = gm().match().TurnPlayer;
    const int changesBefore = turnChanges;
    // Cleared so that the full-column message must be the only line the last tap writes; it counts
    // columns from 1, so column 0 is called 1.
    logs.clear();
    tapColumn(0);
    engine.advance(0.5);
    EXPECT_FALSE(cell(5, 0).Glow->activeSelf()) << "only the highlight is cleared";
    EXPECT_EQ(gm().match().TurnPlayer, turnBefore);
    EXPECT_EQ(turnChanges, changesBefore);
    EXPECT_EQ(logs.texts(), std::vector<std::string>{"The column 1 is full. Select another column."});
}

// Tries a tap at three moments when the user may not move: before the first turn, during the
// computer's turn and after the end.
TEST_F(BoardController, TapsDuringTheComputersTurnBeforeTheFirstTurnOrAfterTheEndChangeNothing) {
    openBoard(lobby::prepareComputerGame);
    engine.advance(1.5);
    tapColumn(2);
    engine.advance(0.3);
    EXPECT_TRUE(cell(0, 2).isBlank) << "before the first turn";
    // Brings the clock to 2.0 s, when the first turn is given and the same tap is accepted.
    engine.advance(0.2);
    tapColumn(2);
    engine.advance(0.2); // landed; now the computer's turn
    ASSERT_EQ(gm().match().TurnPlayer, gm().match().Opponent);
    // Counts only cells with the device user's id of -1, so a token dropped by the computer cannot
    // hide or imitate an accepted tap.
    auto userTokens = [&] {
        int n = 0;
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 7; ++c) n += !cell(r, c).isBlank && cell(r, c).playerIndex == -1;
        return n;
    };
    tapColumn(5);
    // The computer's turn began about 0.1 s ago and it waits a full second, so after this half
    // second the turn is still its own.
    engine.advance(0.5);
    EXPECT_EQ(userTokens(), 1) << "the user's tap during the computer's turn did nothing";

    gm().matchWriter().endDrawn();
    // The turn is handed back to the user after the draw, so that only the ended game is left to
    // stop the next tap.
    gm().matchWriter().giveTurn(gm().match().CurrentUser);
    tapColumn(6);
    engine.advance(0.5);
    EXPECT_EQ(userTokens(), 1) << "nor after the end";
}

// Pins the computer's delay from both sides: nothing is logged 0.99 s into its turn, one move at
// 1.00 s, and no second one in the two seconds after.
TEST_F(BoardController, TheComputerMovesOneSecondIntoItsTurnOnce) {
    openBoard(lobby::prepareComputerGame);
    engine.advance(2.0);
    tapColumn(3);
    engine.advance(0.1); // landed at 2.10: the computer's turn begins
    ASSERT_EQ(gm().match().TurnPlayer, gm().match().Opponent);
    logs.clear();
    engine.advance(0.99);
    EXPECT_TRUE(logs.texts().empty());
    engine.advance(0.01);
    EXPECT_EQ(logs.lines().size(), 1u);
    // The search may match only at position 0, so this checks how the line begins and leaves the
    // chosen column open.
    EXPECT_EQ(logs.texts()[0].rfind("Computer Move ", 0), 0u);
    // Long enough for the computer's token to land and the turn to go back, and for a repeated
    // request to show itself.
    engine.advance(2.0);
    EXPECT_EQ(logs.lines().size(), 1u) << "exactly one request per turn";
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().CurrentUser);
}

// Sets up a position one move short of a computer win, then triggers that move directly. The game
// must end without the turn passing on, and only the four cells of the line may be marked.
TEST_F(BoardController, AComputerLineEndsTheGameBeforeAnyTurnChangeAndMarksExactlyItsCells) {
    openBoard(lobby::prepareComputerGame);
    engine.advance(2.0);
    // Three yellow tokens in the bottom row, red ones above them; the computer completes the row.
    board::BoardManager& b = board();
    for (int c = 0; c < 3; ++c) {
        // Record and grid are filled separately here, so the cells are also flagged as taken;
        // otherwise the grid would still treat them as free.
        b.theBoard.makeMove(c, board::State::O);
        b.theBoard.makeMove(c, board::State::X);
        cell(0, c).isBlank = cell(1, c).isBlank = false;
    }
    gm().matchWriter().giveTurn(gm().match().Opponent);
    // Read after the turn is given to the computer, so that this hand-made change is not counted
    // against the move.
    const int changes = turnChanges;
    // Asks for the move at once instead of waiting a second; the 0.2 s that follow cover the fall
    // into the empty column 3.
    core::BoardDelegate::makeBotTurn();
    engine.advance(0.2);
    EXPECT_TRUE(gm().match().GameOver);
    // The computer's id is 0, while the device user has -1.
    EXPECT_EQ(gm().match().Winner, 0);
    EXPECT_EQ(turnChanges, changes);
    // The total and the check of columns 0 to 3 work together: the four cells must be marked and
    // no other cell may be.
    int marked = 0;
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 7; ++c) marked += cell(r, c).SelectedCircle->activeSelf();
    EXPECT_EQ(marked, 4);
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(cell(0, c).SelectedCircle->activeSelf()) << c;
    // The log uses the record's numbering from the top, so the bottom row appears as 5.
    EXPECT_TRUE(logs.contains("Row : 5    Column : 0"));
    EXPECT_FALSE(shown("Canvas/Seats/OpponentSeat/TurnHolder"));
}

// The result panel after the game that ends with the given drops of a two-player game.
struct Outcome {
    std::vector<int> columns;
    std::string title, message, usage;
    int starsLit;
};

// Follows the result from the winning drop to the lobby: the panel opens after 4 s, its stars,
// coin and message then come in steps, and its button loads the next scene.
TEST_F(BoardController, TheResultPanelComesFourSecondsAfterTheEndWithTheOutcomeSequence) {
    usage.clear();
    // First player (red) wins a column: the device user's win in a two-player game.
    openBoard(seatTwoPlayers);
    engine.advance(2.0);
    // Red stacks three tokens in column 0 and yellow three in column 1, so red's next drop wins
    // upright.
    for (int col : {0, 1, 0, 1, 0, 1}) {
        tapColumn(col);
        engine.advance(0.2);
    }
    // The winning token is followed in steps of 0.01 s, so the four seconds are measured from the
    // very step in which the game ends. The limit of 100 s keeps a game that never ends from
    // hanging the test.
    tapColumn(0);
    while (!gm().match().GameOver && engine.time() < 100) engine.advance(0.01);
    ASSERT_TRUE(gm().match().GameOver);
    EXPECT_EQ(gm().match().Winner, -1);
    engine.advance(3.99);
    EXPECT_FALSE(shown("Canvas/ResultPanel"));
    engine.advance(0.01);
    ASSERT_TRUE(shown("Canvas/ResultPanel"));
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Title"), "");
    // Three stars, then the coin's turn, then the message: five waits of 0.1 s. On one device the winning
    // seat is named and no coin lights, as nothing is won.
    engine.advance(0.49);
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Message"), "");
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Title"), "Red wins!");
    engine.advance(0.01);
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Message"), "Four in a row with the red tokens.");
    auto sprite = [&](const char* p) { return engine.findByPath(p)->getComponent<ui::Image>()->spriteName(); };
    EXPECT_EQ(sprite("Canvas/ResultPanel/Card/Star3"), "images/star-on");
    EXPECT_EQ(sprite("Canvas/ResultPanel/Card/Coin"), "Token/Red") << "the winner's token, as no coin is won";
    EXPECT_EQ(usage, std::vector<std::string>{"Game Win"});

    logs.clear();
    std::string error;
    ASSERT_TRUE(ui::tapObject(engine, *engine.findByPath("Canvas/ResultPanel/Card/Lobby"), error)) << error;
    // Leaving through the result panel of an offline game must send no message.
    EXPECT_TRUE(sent.empty()) << "offline nothing goes to the game server";
    EXPECT_TRUE(logs.contains("Load 2"));
    engine.advance(0.01);
    EXPECT_EQ(engine.activeSceneName(), "Lobby");
}

// Plays a yellow win and a full board without a line in one test; the usage list is not cleared in
// between, so both results add up in it.
TEST_F(BoardController, ASecondPlayerWinNamesYellowAndAFullBoardShowsADraw) {
    usage.clear();
    openBoard(seatTwoPlayers);
    engine.advance(2.0);
    // Yellow makes every second drop, all of them in column 1, and has four upright there after
    // the eighth. Red's tokens in columns 0, 2, 2 and 3 form no line.
    for (int col : {0, 1, 2, 1, 2, 1, 3, 1}) {
        tapColumn(col);
        engine.advance(0.2);
    }
    ASSERT_TRUE(gm().match().GameOver);
    engine.advance(4.5);
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Title"), "Yellow wins!");
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Message"), "Four in a row with the yellow tokens.");
    EXPECT_EQ(engine.findByPath("Canvas/ResultPanel/Card/Banner")->getComponent<ui::Image>()->spriteName(),
              "images/win-banner");
    EXPECT_EQ(usage, std::vector<std::string>{"Game Loss"}) << "the device user's side lost";

    // A drawn board: columns filled in an order that never makes four.
    openBoard(seatTwoPlayers);
    engine.advance(2.0);
    // 42 drops fill all 6 x 7 cells. Columns go in pairs: 0 gets three red then three yellow, 1
    // the reverse, and 2 with 3 and 4 with 5 follow suit. Column 6 alternates, so the bottom row
    // reads red, yellow, red, yellow, red, yellow, red.
    const std::vector<int> order = {0, 1, 0, 1, 0, 1, 1, 0, 1, 0, 1, 0, 2, 3, 2, 3, 2, 3, 3, 2, 3,
                                    2, 3, 2, 4, 5, 4, 5, 4, 5, 5, 4, 5, 4, 5, 4, 6, 6, 6, 6, 6, 6};
    for (int col : order) {
        tapColumn(col);
        engine.advance(0.2);
    }
    ASSERT_TRUE(gm().match().GameOver);
    EXPECT_EQ(text("Canvas/WinnerText"), core::texts::result::Draw);
    // The last token goes into the top row and lands at once, so with the loop's 0.2 s the panel
    // has been open for 0.4 s, enough for the title.
    engine.advance(4.2);
    EXPECT_EQ(text("Canvas/ResultPanel/Card/Title"), core::texts::result::Draw);
    EXPECT_EQ(engine.findByPath("Canvas/ResultPanel/Card/Star1")->getComponent<ui::Image>()->spriteName(),
              "images/star-off");
    EXPECT_EQ(usage, (std::vector<std::string>{"Game Loss", "Game Draw"})) << "a draw is recorded as a win or loss is";
}

// The question does not pause the game: the computer makes its move beneath it. Stay closes the
// question and keeps the board, Leave loads the lobby.
TEST_F(BoardController, LeavingAGameUnderWayAsksFirstAndTheGamePlaysOnMeanwhile) {
    const std::string question = "Canvas/LeaveQuestion/Card";
    openBoard(lobby::prepareComputerGame);
    engine.advance(2.0);
    tapColumn(3);
    engine.advance(0.2);
    tap("Canvas/Back");
    ASSERT_TRUE(shown(question));
    EXPECT_EQ(text(question + "/Title"), "Leave the game?");
    EXPECT_EQ(text(question + "/Text"), "This game will end and cannot be picked up again.");
    // The computer answers under the question; staying keeps the game as it is.
    engine.advance(1.2);
    int tokens = 0;
    for (int row = 0; row < 6; ++row)
        for (int column = 0; column < 7; ++column) tokens += cell(row, column).isBlank ? 0 : 1;
    EXPECT_EQ(tokens, 2);
    tap(question + "/Stay");
    EXPECT_FALSE(shown(question));
    // A scene change takes effect with the next step, so the clock moves on before the active
    // scene is checked.
    engine.advance(0.01);
    EXPECT_EQ(engine.activeSceneName(), "Board");
    tap("Canvas/Back");
    tap(question + "/Leave");
    engine.advance(0.01);
    EXPECT_EQ(engine.activeSceneName(), "Lobby");
}

// The first landing happens with sound off and must leave the list of clips empty. The second,
// after sound is switched on, must add exactly one clip, so the silent landing is not made up for
// later.
TEST_F(BoardController, TheLandingSoundPlaysOnlyWhenSoundIsOn) {
    openBoard(seatTwoPlayers);
    engine.advance(2.0);
    tapColumn(0);
    engine.advance(0.2);
    EXPECT_TRUE(audio::playedClips().empty());
    gm().Sound(true);
    tapColumn(1);
    engine.advance(0.2);
    ASSERT_EQ(audio::playedClips().size(), 1u);
    EXPECT_EQ(audio::playedClips()[0].clip, "sounds/land");
}

} // namespace
} // namespace talvine::testing
