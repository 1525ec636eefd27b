// The offline screen with no backend reachable: a game played there keeps its result panel until
// the player leaves it, and the screen's retry reaches the lobby once the backend answers.
#include <utility> // Boost 1.74's asio/awaitable.hpp uses std::exchange without including it

#include <boost/asio.hpp>
#include <gtest/gtest.h>

#include "AppHarness.h"
#include "LoopbackServer.h"
#include "board/BoardManager.h"
#include "lobby/OfflineScript.h"
#include "platform/ui/Button.h"

namespace talvine::testing {
namespace {

// A loopback address where nothing listens: every request fails in transport at once.
std::string unreachableBackend() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor probe(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    const auto port = probe.local_endpoint().port();
    probe.close();
    return "http://127.0.0.1:" + std::to_string(port) + "/public/V0.5/";
}

// A refresh reply for an open service with the app's version and one user.
std::string refreshReply() {
    return R"J({"status":"OK","message":"","data":{"FORCE_UPDATE":0,
        "game_constrains":{"game_running":1,"ads_on":0,"what_app":0,"minimum_coin_limit":100,"app_version":"1.0"},
        "user":[{"id":7,"token":"t0k3n","name":"Asha","image":"Avatar (3)","mobile":"9000000001","coin":5,
                 "deposit_coin":0}],
        "PORT":0,"feature":{"YOUTUBE":0},"NOTICE":0,"ads":{"status":0,"ad":[]}}})J";
}

board::BoardManager& boardOf(AppHarness& app) {
    return *app.engine.findByPath("Canvas/BoardManager")->getComponent<board::BoardManager>();
}

TEST(OfflineScreen, APracticeGameKeepsItsResultPanelUntilBackToLobby) {
    AppHarness app(unreachableBackend(), "k3y", AppHarness::scratch("offline-game"));
    app.launch(); // "Open App" fails: the app goes offline
    ASSERT_TRUE(app.reachScene("Offline"));
    app.tap("Canvas/Card/PlayComputer");
    app.tap("Canvas/LevelPanel/Card/Easy");
    ASSERT_TRUE(app.reachScene("Board"));
    app.engine.advance(2.2);

    int moves = 0;
    while (!app.gm().match().GameOver && moves < 42) {
        board::BoardManager& board = boardOf(app);
        if (app.gm().match().TurnPlayer == app.gm().match().CurrentUser && !board.dropping()) {
            int column = 0;
            while (column < 7 && !board.theBoard.isValidMove(column)) ++column;
            app.tap("Canvas/Board/Cell 0," + std::to_string(column));
            ++moves;
        }
        app.engine.advance(0.25);
    }
    ASSERT_TRUE(app.gm().match().GameOver);
    // The result panel comes up, and the usage action it sends fails in transport: the panel stays.
    ASSERT_TRUE(app.settle([&] { return app.shown("Canvas/ResultPanel"); }));
    app.settle([] { return false; }, 1.0); // the failed replies arrive meanwhile
    EXPECT_EQ(app.engine.activeSceneName(), "Board");
    ASSERT_TRUE(app.shown("Canvas/ResultPanel"));
    EXPECT_TRUE(app.engine.services().get<account::WebRequestManager>().Offline());

    app.tap("Canvas/ResultPanel/Card/Lobby");
    ASSERT_TRUE(app.reachScene("Lobby"));
    EXPECT_TRUE(app.reachScene("Offline")) << "the lobby needs the backend: its refresh fails and leads offline";
}

TEST(OfflineScreen, TryingAgainReachesTheLobbyOnceTheBackendAnswersAndSaysWhyWhenItDoesNot) {
    // A backend that is down until the test says otherwise.
    std::atomic<bool> up{false};
    testsupport::LoopbackServer backend([&](const testsupport::LoopbackServer::ExchangePtr& e) {
        if (!up) return testsupport::LoopbackServer::reply(e, 503, "", "text/plain");
        testsupport::LoopbackServer::reply(e, 200, refreshReply(), "application/json");
    });
    AppHarness app(backend.url("/public/V0.5/"), "k3y", AppHarness::scratch("offline-retry"));
    app.recordUsage = true;
    app.launch("Offline");
    app.engine.services().get<account::WebRequestManager>().Offline(true);
    auto& script = *app.engine.findByPath("Canvas")->getComponent<lobby::OfflineScript>();

    app.tap("Canvas/Card/TryAgain");
    EXPECT_TRUE(script.trying());
    EXPECT_TRUE(app.shown("Canvas/Card/Loading"));
    ASSERT_TRUE(app.settleWithoutTime([&] { return !script.trying(); }));
    EXPECT_EQ(app.engine.activeSceneName(), "Offline") << "still offline: the screen is not reloaded";
    EXPECT_EQ(app.text("Canvas/Card/Status"), "Still no connection to the server. Check your network and try again.");
    EXPECT_FALSE(app.shown("Canvas/Card/Loading"));

    // Up again, the retry is the start-up refresh: its reply fills the app state and the lobby opens.
    up = true;
    app.tap("Canvas/Card/TryAgain");
    ASSERT_TRUE(app.reachScene("Lobby"));
    EXPECT_EQ(app.gm().match().CurrentUser->Name, "Asha");
    EXPECT_FALSE(app.engine.services().get<account::WebRequestManager>().Offline());
}

TEST(OfflineScreen, ARetryThatIsNeverAnsweredGivesUpAfterItsPatience) {
    std::mutex mutex;
    std::vector<testsupport::LoopbackServer::ExchangePtr> held; // answered never
    testsupport::LoopbackServer backend([&](const testsupport::LoopbackServer::ExchangePtr& e) {
        std::lock_guard lock(mutex);
        held.push_back(e);
    });
    AppHarness app(backend.url("/public/V0.5/"), "k3y", AppHarness::scratch("offline-patience"));
    app.recordUsage = true;
    app.launch("Offline");
    auto& script = *app.engine.findByPath("Canvas")->getComponent<lobby::OfflineScript>();
    app.tap("Canvas/Card/TryAgain");
    app.engine.advance(lobby::OfflineScript::kRetryPatience - 0.1);
    EXPECT_TRUE(script.trying());
    app.engine.advance(0.2);
    EXPECT_FALSE(script.trying());
    EXPECT_EQ(app.text("Canvas/Card/Status"), "The server did not answer. Try again in a moment.");
    EXPECT_TRUE(app.object("Canvas/Card/TryAgain").getComponent<ui::Button>()->interactable);
}

} // namespace
} // namespace talvine::testing
