// The practice launch's level choice, the computer levels on the board, "Play again" and the outcome sounds.
#include "BoardFixture.h"
#include "board/LevelChoice.h"
#include "board/ResultPanel.h"
#include "platform/prefs/PrefsStore.h"
#include "rules/ComputerLevel.h"

namespace talvine::testing {
namespace {

using board::ComputerLevel;

struct Practice : BoardFixture {
    prefs::PrefsStore& store() { return engine.services().get<prefs::PrefsStore>(); }
    bool markShown(const std::string& level) { return shown("Canvas/LevelPanel/Card/" + level + "/Chosen"); }
    int stones() {
        int n = 0;
        for (int col = 0; col < 7; ++col) {
            const int row = board().theBoard.getRowPosition(col);
            n += row < 0 ? 6 : 5 - row;
        }
        return n;
    }
    // Plays the columns in turn on a two-player board, each token landing before the next tap.
    void playColumns(const std::vector<int>& columns) {
        for (int col : columns) {
            tapColumn(col);
            engine.advance(0.2);
        }
    }
};

TEST_F(Practice, TheOfflineLaunchOffersTheLevelsAndRemembersTheChoice) {
    tap("Canvas/Card/PlayComputer");
    ASSERT_TRUE(shown("Canvas/LevelPanel"));
    EXPECT_EQ(engine.activeSceneName(), "Offline");
    EXPECT_TRUE(markShown("Easy")) << "Easy until another level is chosen";
    EXPECT_FALSE(markShown("Medium"));
    EXPECT_FALSE(markShown("Hard"));
    // Closing leaves everything as it was.
    tap("Canvas/LevelPanel/Card/Close");
    EXPECT_FALSE(shown("Canvas/LevelPanel"));
    EXPECT_FALSE(store().hasKey(board::ComputerLevelKey));

    tap("Canvas/Card/PlayComputer");
    tap("Canvas/LevelPanel/Card/Medium");
    EXPECT_EQ(store().getString(board::ComputerLevelKey), "Medium");
    engine.advance(0.05);
    ASSERT_EQ(engine.activeSceneName(), "Board");
    EXPECT_EQ(board().level(), ComputerLevel::Medium);
    EXPECT_TRUE(gm().match().Opponent->Bot);

    engine.loadSceneNow("Offline");
    engine.advance(0.01);
    tap("Canvas/Card/PlayComputer");
    EXPECT_TRUE(markShown("Medium"));
    EXPECT_FALSE(markShown("Easy"));
}

TEST_F(Practice, TheBoardPlaysTheStoredLevelAndAnUnknownOneIsEasy) {
    for (const auto& [stored, level] : std::vector<std::pair<std::string, ComputerLevel>>{
             {"Hard", ComputerLevel::Hard}, {"Easy", ComputerLevel::Easy}, {"Impossible", ComputerLevel::Easy}}) {
        store().setString(board::ComputerLevelKey, stored);
        openBoard(lobby::prepareComputerGame);
        EXPECT_EQ(board().level(), level) << stored;
    }
    // Two players on one device have no computer level at all.
    store().setString(board::ComputerLevelKey, "Hard");
    openBoard(seatTwoPlayers);
    EXPECT_EQ(board().level(), ComputerLevel::Easy);
}

TEST_F(Practice, HardAnswersTheUsersOpeningFromItsBook) {
    store().setString(board::ComputerLevelKey, "Hard");
    openBoard(lobby::prepareComputerGame);
    engine.advance(2.0);
    tapColumn(0); // an edge opening: the perfect reply is in the book
    engine.advance(0.2);
    ASSERT_EQ(gm().match().TurnPlayer, gm().match().Opponent);
    engine.advance(1.0 + 0.2);
    EXPECT_EQ(stones(), 2) << "the computer has answered";
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().CurrentUser);
}

TEST_F(Practice, PlayAgainSwapsWhoStartsAndKeepsTheOpponent) {
    openBoard(lobby::prepareComputerGame);
    const auto opponent = gm().match().Opponent;
    engine.advance(2.0);
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().CurrentUser);
    // The user stacks column 0; the one-ply computer never blocks it.
    while (!gm().match().GameOver && engine.time() < t0 + 60) {
        if (gm().match().TurnPlayer == gm().match().CurrentUser && !board().dropping()) {
            int col = 0;
            while (!board().theBoard.isValidMove(col)) ++col;
            tapColumn(col);
        }
        engine.advance(0.1);
    }
    ASSERT_TRUE(gm().match().GameOver);
    engine.advance(4.6);
    ASSERT_TRUE(shown("Canvas/ResultPanel/Card/PlayAgain"));
    tap("Canvas/ResultPanel/Card/PlayAgain");
    EXPECT_FALSE(shown("Canvas/ResultPanel"));
    EXPECT_FALSE(engine.findByPath("Canvas/ResultPanel")->getComponent<board::ResultPanel>()->ShowAds)
        << "no advert comes up over the next game";
    EXPECT_FALSE(gm().match().GameOver);
    EXPECT_EQ(gm().match().Opponent, opponent);
    EXPECT_FALSE(board().userStarts());
    for (int col = 0; col < 7; ++col) EXPECT_TRUE(cell(0, col).isBlank) << "a fresh grid";
    // The computer has the first move this time: its turn two seconds on, its drop one second later.
    engine.advance(2.0);
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().Opponent);
    engine.advance(1.2);
    EXPECT_EQ(gm().match().TurnPlayer, gm().match().CurrentUser);
    EXPECT_EQ(stones(), 1);
}

TEST_F(Practice, TheResultSoundPlaysWithTheOutcomeWhenSoundIsOn) {
    struct Case {
        bool sound;
        std::vector<int> columns;
        const char* clip; // "" for none
    };
    for (const Case& c : {Case{true, {0, 1, 0, 1, 0, 1, 0}, "sounds/win"},
                          Case{true, {0, 1, 2, 1, 2, 1, 3, 1}, "sounds/win"}, Case{false, {0, 1, 0, 1, 0, 1, 0}, ""}}) {
        gm().Sound(c.sound);
        openBoard(seatTwoPlayers);
        engine.advance(2.0);
        playColumns(c.columns);
        ASSERT_TRUE(gm().match().GameOver);
        audio::clearPlayed();
        engine.advance(4.3);
        ASSERT_TRUE(shown("Canvas/ResultPanel"));
        std::vector<std::string> clips;
        for (const auto& p : audio::playedClips()) clips.push_back(p.clip);
        EXPECT_EQ(clips, c.clip[0] ? std::vector<std::string>{c.clip} : std::vector<std::string>{}) << c.clip;
        // Two players on one device may play again too; the second player starts.
        EXPECT_TRUE(shown("Canvas/ResultPanel/Card/PlayAgain"));
    }
    // A game the user loses (on one device a seat always wins).
    gm().Sound(true);
    openOnline(7, 9);
    serverSays(R"({"TAG":"WINNER_PLAYER","PLAYER":9,"CELL":[]})");
    audio::clearPlayed();
    engine.advance(4.3);
    ASSERT_EQ(audio::playedClips().size(), 1u);
    EXPECT_EQ(audio::playedClips()[0].clip, "sounds/lose");
}

TEST_F(Practice, AnOnlineResultHasNoPlayAgain) {
    openOnline(7, 9);
    serverSays(R"({"TAG":"WINNER_PLAYER","PLAYER":9,"CELL":[]})");
    engine.advance(4.3);
    ASSERT_TRUE(shown("Canvas/ResultPanel"));
    EXPECT_FALSE(shown("Canvas/ResultPanel/Card/PlayAgain"));
    board().playAgain(); // refused online
    EXPECT_TRUE(gm().match().GameOver);
}

} // namespace
} // namespace talvine::testing
