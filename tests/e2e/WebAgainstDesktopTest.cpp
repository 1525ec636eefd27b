// An online stake match between the web version in headless Chromium (a phone's screen) and the desktop
// app, through the real arena and the real backend: both log in, meet at the table of 10, chat, the page's
// link drops and is recovered, and the page's player wins; the balances settle. The page's room link is the browser's
// WebSocket, which the arena takes because the page's origin is among its allowed_origins.
//
// The arena's timers run on real time; the desktop app's clock follows it ("wait") and the page's is
// advanced in small steps while real time passes between the commands.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "AppProcess.h"
#include "ArenaProcess.h"
#include "BackendProcess.h"
#include "HeadlessChromium.h"

namespace talvine::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

const fs::path kWebPages = TALVINE_WEB_PAGES;
const std::string kWebTables = "Canvas/TablePricePanel/Card/Tables";
const std::string kWebResult = "Canvas/ResultPanel/Card";
const std::string kWebMyTurn = "Canvas/Seats/PlayerSeat/TurnHolder";

class WebAgainstDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::HeadlessChromium::browserPath().empty() || test::HeadlessChromium::driverPath().empty())
            GTEST_SKIP() << "chromium or chromedriver is not installed";
        if (!fs::exists(kWebPages / "talvine.wasm"))
            GTEST_SKIP() << "no web test build in " << kWebPages << ": cmake --preset web && cmake --build build-web";
        std::random_device rd;
        dir =
            fs::temp_directory_path() / ("talvine-web-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir);
        origin = "http://127.0.0.1:" + std::to_string(backend.port());
        arena = std::make_unique<ArenaProcess>(
            backend.port(), backend.dir() / "internal.secret",
            json{{"first_turn_delay_ms", 2000}, {"turn_seconds", 30}, {"allowed_origins", {origin}}}, dir);
        ASSERT_NE(arena->port(), 0) << arena->output();
        for (const auto& [key, value] :
             std::vector<std::pair<std::string, std::string>>{{"PORT", std::to_string(arena->port())},
                                                              {"IP_ADDRESS", "127.0.0.1"},
                                                              {"play.dir", kWebPages.string()}})
            ASSERT_EQ(backend.command({"config", "--data", backend.dataDir().string(), "set", key, value}), 0);
    }
    void TearDown() override {
        if (HasFailure() && web) {
            pageLogged("");
            std::string lines;
            for (const auto& l : pageLines) lines += "  " + l + "\n";
            ADD_FAILURE() << "the page on " << pageView().value("scene", "?") << ", its log:\n" << lines;
            shot("web-online-failed.png");
        }
        if (HasFailure() && desktop) {
            std::string lines;
            for (const json& l : desktop->send({{"cmd", "log"}}).value("lines", json::array()))
                lines += "  " + l.value("text", "") + "\n";
            ADD_FAILURE() << "the desktop app on " << desktopView().value("scene", "?") << ", its log:\n" << lines;
        }
        if (HasFailure() && arena) {
            const std::string out = arena->output();
            ADD_FAILURE() << "the arena's log:\n" << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        }
        if (desktop) {
            EXPECT_EQ(desktop->finish(), 0);
        }
        web.reset();
        arena.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The page's automation hook.
    json page(const json& command) {
        const json answer = web->script("return window.talvineAutomation ? window.talvineAutomation(arguments[0]) "
                                        ": null;",
                                        json::array({command.dump()}));
        if (!answer.is_string()) return json{{"ok", false}, {"error", "no answer from the page: " + answer.dump()}};
        const json parsed = json::parse(answer.get<std::string>(), nullptr, false);
        return parsed.is_object() ? parsed : json{{"ok", false}, {"error", "not an answer: " + answer.dump()}};
    }
    // Both clocks run a little real time.
    void run() {
        desktop->post({{"cmd", "wait"}, {"seconds", 0.05}});
        page({{"cmd", "advance"}, {"seconds", 0.05}});
        EXPECT_TRUE(desktop->answer().value("ok", false));
    }
    bool until(const std::function<bool()>& done, double limit = 30) {
        const auto end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
        while (Clock::now() < end) {
            if (done()) return true;
            run();
        }
        return done();
    }
    json pageView() { return page({{"cmd", "dump"}}); }
    // Whether the page has logged this line (the lines read so far are kept for a failure's message).
    bool pageLogged(const std::string& text) {
        for (const json& l : page({{"cmd", "log"}}).value("lines", json::array()))
            pageLines.push_back(l.value("text", ""));
        return std::find(pageLines.begin(), pageLines.end(), text) != pageLines.end();
    }
    json desktopView() { return desktop->send({{"cmd", "dump"}}); }
    static bool shown(const json& view, const std::string& path) { return nodeAt(view, path) != nullptr; }
    static std::string text(const json& view, const std::string& path) {
        const json* n = nodeAt(view, path);
        return n ? n->value("text", "") : "";
    }
    // Whether a screen shows a text (a chat line) anywhere.
    static bool saysLine(const json& view, const std::string& line) {
        for (const json* n : nodesNamed(view, "Text"))
            if (n->value("text", "") == line) return true;
        return false;
    }
    // Asha (the page) and Ravi (the desktop app) each see the other in the opponent's seat.
    bool seatedTogether() {
        return text(pageView(), "Canvas/Seats/OpponentSeat/Text") == "Ravi" &&
               text(desktopView(), "Canvas/Seats/OpponentSeat/Text") == "Asha";
    }
    void pageTap(const std::string& path) {
        const json a = page({{"cmd", "tap"}, {"path", path}});
        EXPECT_TRUE(a.value("ok", false)) << "page tap " << path << ": " << a.dump();
    }
    void desktopTap(const std::string& path) {
        const json a = desktop->send({{"cmd", "tap"}, {"path", path}});
        EXPECT_TRUE(a.value("ok", false)) << "desktop tap " << path << ": " << a.dump();
    }
    void pageType(const std::string& path, const std::string& value) {
        EXPECT_TRUE(page({{"cmd", "type"}, {"path", path}, {"text", value}}).value("ok", false)) << path;
    }
    void desktopType(const std::string& path, const std::string& value) {
        EXPECT_TRUE(desktop->send({{"cmd", "type"}, {"path", path}, {"text", value}}).value("ok", false)) << path;
    }
    void shot(const std::string& name) {
        page({{"cmd", "advance"}, {"seconds", 0.05}});
        EXPECT_TRUE(web->screenshot(fs::path(TALVINE_BIN_DIR) / ".." / "screenshots" / name));
    }

    // Two players with 100 coins each: the page logs in as Asha and the desktop app as Ravi; both reach the
    // lobby, and the page's link to the arena is up once the lobby's connection sign is.
    void logInBoth() {
        asha = backend.registerUser("", "pw secret", "Asha");
        ravi = backend.registerUser("", "pw secret", "Ravi");
        backend.deposit(asha, 100);
        backend.deposit(ravi, 100);
        desktop = std::make_unique<AppProcess>(
            "Ravi",
            std::vector<std::string>{"--backend-url", origin + "/public/V0.5/", "--api-key-file",
                                     (backend.dir() / "api.key").string(), "--data", (dir / "ravi").string()},
            dir / "ravi-stderr.txt");
        web = std::make_unique<test::HeadlessChromium>(test::HeadlessChromium::Phone{});
        ASSERT_TRUE(web->ready());
        web->open(origin + "/play/");
        ASSERT_TRUE(until(
            [&] { return pageView().contains("scene") && shown(desktopView(), "Canvas/RegisterPanel/ShowLogin"); }));

        ASSERT_TRUE(until([&] { return shown(pageView(), "Canvas/RegisterPanel/ShowLogin"); }));
        pageTap("Canvas/RegisterPanel/ShowLogin");
        pageType("Canvas/LoginPanel/Mobile", asha.mobile);
        pageType("Canvas/LoginPanel/Password", "pw secret");
        pageTap("Canvas/LoginPanel/LoginButton");
        desktopTap("Canvas/RegisterPanel/ShowLogin");
        desktopType("Canvas/LoginPanel/Mobile", ravi.mobile);
        desktopType("Canvas/LoginPanel/Password", "pw secret");
        desktopTap("Canvas/LoginPanel/LoginButton");
        ASSERT_TRUE(until([&] {
            return pageView().value("scene", "") == "Lobby" && desktopView().value("scene", "") == "Lobby" &&
                   text(pageView(), "Canvas/TopBar/Balance/Coins") == "100";
        }));
        ASSERT_TRUE(until([&] { return pageLogged("Connection State 0"); })) << "the page's room link came up";
    }

    test::BackendProcess backend;
    fs::path dir;
    std::string origin;
    std::unique_ptr<ArenaProcess> arena;
    std::unique_ptr<AppProcess> desktop;
    std::unique_ptr<test::HeadlessChromium> web;
    std::vector<std::string> pageLines;
    test::BackendProcess::Account asha, ravi;
};

TEST_F(WebAgainstDesktop, AStakeMatchWithChatBetweenThePageAndTheDesktopAppSettlesBothBalances) {
    logInBoth();
    if (HasFatalFailure()) return;

    // The page waits at the table of 10; the desktop app finds its room.
    pageTap("Canvas/Modes/PlayOnline");
    // The first opening of a game shows the short rules: skipped, the tables come.
    if (shown(pageView(), "Canvas/HowToPlay")) pageTap("Canvas/HowToPlay/Card/Skip");
    ASSERT_TRUE(until([&] { return shown(pageView(), kWebTables + "/PlayButton"); }));
    pageTap(kWebTables + "/PlayButton");
    // Its room is made and subscribed before the other player looks for one.
    ASSERT_TRUE(until([&] { return shown(pageView(), "Canvas/TablePricePanel/OnlinePanel/Card/OpponentFind"); }));
    ASSERT_TRUE(until([&] { return pageLogged("Rooom Sub 0"); }));
    desktopTap("Canvas/Modes/PlayOnline");
    if (shown(desktopView(), "Canvas/HowToPlay")) desktopTap("Canvas/HowToPlay/Card/Skip");
    ASSERT_TRUE(until([&] { return shown(desktopView(), kWebTables + "/PlayButton"); }));
    desktopTap(kWebTables + "/PlayButton");
    ASSERT_TRUE(until([&] { return seatedTogether(); }));

    // A chat line from the page reaches the desktop app.
    pageTap("Canvas/ChatButton");
    pageType("Canvas/ChatPanel/Input", "Hello from the browser");
    pageTap("Canvas/ChatPanel/Send");
    if (!shown(desktopView(), "Canvas/ChatPanel")) desktopTap("Canvas/ChatButton");
    EXPECT_TRUE(until([&] { return saysLine(desktopView(), "Hello from the browser"); }));
    pageTap("Canvas/ChatButton");

    // The page's link drops under it (its socket closed): the session says so and recovers on a new one.
    web->script("TalvineWeb.Sockets.open.forEach(ws => ws.close()); return 0;");
    ASSERT_TRUE(until([&] { return pageLogged("Connection State 9"); })) << "the link is gone";
    ASSERT_TRUE(until([&] { return pageLogged("Connection State 8"); })) << "and back";

    // The page's player wins in column 0 whoever moves first: the desktop app stacks three in column 1,
    // then goes on in column 2, and never blocks.
    ASSERT_TRUE(until([&] { return shown(pageView(), kWebMyTurn) || shown(desktopView(), kWebMyTurn); }));
    int pageDrops = 0, desktopDrops = 0;
    bool pictured = false;
    const bool ended = until(
        [&] {
            const json mine = pageView();
            if (text(mine, kWebResult + "/Title") == "You Won!") return true;
            if (!pictured && pageDrops == 2 && desktopDrops == 2 && shown(mine, kWebMyTurn)) {
                shot("web-online-board.png"); // mid-match: two tokens each
                pictured = true;
            }
            if (shown(mine, kWebMyTurn) && shown(mine, "Canvas/TimerSlider") && pageDrops < 4 &&
                page({{"cmd", "tap"}, {"path", "Canvas/Board/Cell 0,0"}}).value("ok", false))
                ++pageDrops;
            const json theirs = desktopView();
            if (shown(theirs, kWebMyTurn) && shown(theirs, "Canvas/TimerSlider")) {
                const int column = 1 + desktopDrops / 3; // three high at most: never four of its own
                if (desktop->send({{"cmd", "tap"}, {"path", "Canvas/Board/Cell 0," + std::to_string(column)}})
                        .value("ok", false))
                    ++desktopDrops;
            }
            return false;
        },
        90);
    ASSERT_TRUE(ended) << "the page's player won";
    EXPECT_TRUE(until([&] { return text(desktopView(), kWebResult + "/Title") == "You Lost!"; }));
    // The card tells its way to the end (stars, coin, line) before it is pictured.
    EXPECT_TRUE(until([&] { return !text(pageView(), kWebResult + "/Message").empty(); }));
    shot("web-online-result.png");

    // The stake settled on the backend: the winner holds more than the loser.
    EXPECT_TRUE(until([&] {
        const json a = backend.userInfo(asha), r = backend.userInfo(ravi);
        return a["coin"].get<long long>() + a["deposit_coin"].get<long long>() >
               r["coin"].get<long long>() + r["deposit_coin"].get<long long>();
    }));
}

// A private table the page makes, joined by its code from the desktop app; a chat line from the desktop
// app reaches the page.
TEST_F(WebAgainstDesktop, APrivateTableThePageMakesIsJoinedByItsCodeAndTheDesktopsChatReachesThePage) {
    logInBoth();
    if (HasFatalFailure()) return;

    const std::string stake = "Canvas/TablePricePanel";
    const std::string codeBox = stake + "/OnlinePanel/Card/ShareCodePanel/CodeBox/RoomID";
    const std::string join = stake + "/JoinGamePanel/Card";
    pageTap("Canvas/Modes/PrivateTable");
    if (shown(pageView(), "Canvas/HowToPlay")) pageTap("Canvas/HowToPlay/Card/Skip");
    ASSERT_TRUE(until([&] { return shown(pageView(), kWebTables + "/PlayButton"); }));
    pageTap(kWebTables + "/PlayButton");
    ASSERT_TRUE(until([&] { return text(pageView(), codeBox).size() == 6; })) << "the table's code";
    const std::string code = text(pageView(), codeBox);
    shot("web-private-code.png");

    desktopTap("Canvas/Modes/PrivateTable");
    if (shown(desktopView(), "Canvas/HowToPlay")) desktopTap("Canvas/HowToPlay/Card/Skip");
    ASSERT_TRUE(until([&] { return shown(desktopView(), stake + "/Card/PrivatePanel/JoinButton"); }));
    desktopTap(stake + "/Card/PrivatePanel/JoinButton");
    ASSERT_TRUE(until([&] { return shown(desktopView(), join + "/Code"); }));
    desktopType(join + "/Code", code);
    desktopTap(join + "/JoinButton");
    ASSERT_TRUE(until([&] { return shown(desktopView(), join + "/Confirm/Pay"); }));
    desktopTap(join + "/Confirm/Pay");
    ASSERT_TRUE(until([&] { return seatedTogether(); })) << "both at the table";

    desktopTap("Canvas/ChatButton");
    desktopType("Canvas/ChatPanel/Input", "Same time tomorrow?");
    desktopTap("Canvas/ChatPanel/Send");
    if (!shown(pageView(), "Canvas/ChatPanel")) pageTap("Canvas/ChatButton");
    EXPECT_TRUE(until([&] { return saysLine(pageView(), "Same time tomorrow?"); })) << "the line reached the page";
    shot("web-private-chat.png");
}

} // namespace
} // namespace talvine::e2e
