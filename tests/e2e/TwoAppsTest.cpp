// Two talvine processes in automation mode play whole online matches against each other through the real
// talvine-arena and the real backend, both started here: they log in, pick a stake, meet, chat, play to a
// win or a draw, go back to the lobby, and the balances and game histories they show are the backend's.
// A private table is passed on by the code one app shows and the other types. One app's link is cut
// mid-game by a loopback relay between it and the arena, for a good part of the arena's recovery allowance.
//
// The arena's timers run on real time here, and the apps' clocks follow it ("wait" commands, given to
// both apps at once). Nothing sleeps for a set time: every step waits for what it needs, within a limit.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <set>

#include <SDL_image.h>
#include <gtest/gtest.h>

#include "AppProcess.h"
#include "ArenaProcess.h"
#include "BackendProcess.h"
#include "LinkProxy.h"
#include "PrometheusProcess.h"

namespace talvine::e2e {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

const std::string kStakePanel = "Canvas/TablePricePanel";
const std::string kTables = kStakePanel + "/Card/Tables";
const std::string kOnlinePanel = kStakePanel + "/OnlinePanel/Card";
const std::string kJoinPanel = kStakePanel + "/JoinGamePanel/Card";
const std::string kMessage = "MessagePanel/Panel/Card";
const std::string kPopUp = "MultiplayerController/ConnectionPopUp";
const std::string kResult = "Canvas/ResultPanel/Card";
const std::string kMyTurn = "Canvas/Seats/PlayerSeat/TurnHolder";

std::string cell(int row, int column) {
    return "Canvas/Board/Cell " + std::to_string(row) + "," + std::to_string(column) + "/TokenImage";
}

// One player: the backend account and the app that plays it.
struct Seat {
    std::string name;
    test::BackendProcess::Account account;
    std::unique_ptr<AppProcess> app;
    json view;                      // the last dump
    std::vector<std::string> lines; // log lines read so far

    std::string text(const std::string& path) const {
        const json* n = nodeAt(view, path);
        return n && n->contains("text") ? (*n)["text"].get<std::string>() : std::string();
    }
    std::string sprite(const std::string& path) const {
        const json* n = nodeAt(view, path);
        return n && n->contains("sprite") ? (*n)["sprite"].get<std::string>() : std::string();
    }
    bool shown(const std::string& path) const { return nodeAt(view, path) != nullptr; }
    std::string scene() const { return view.value("scene", ""); }
    bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // Coins shown by the lobby.
    long long lobbyCoins() const {
        const std::string t = text("Canvas/TopBar/Balance/Coins");
        return t.empty() ? -1 : std::stoll(t);
    }
};

class TwoApps : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("talvine-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        fs::create_directories(dir);
        // Fast enough for a test, and still the arena's real timers: the boards open well within the
        // delay before the first turn, and no turn runs out while the test plays.
        arena = std::make_unique<ArenaProcess>(backend.port(), backend.dir() / "internal.secret",
                                               json{{"first_turn_delay_ms", 2000}, {"turn_seconds", 30}}, dir);
        ASSERT_NE(arena->port(), 0) << arena->output();
        pointAppsAt(arena->port());
    }
    void TearDown() override {
        if (HasFailure())
            for (auto& s : seats) {
                std::string tail;
                for (auto it = s->lines.size() > 40 ? s->lines.end() - 40 : s->lines.begin(); it != s->lines.end();
                     ++it)
                    tail += "  " + *it + "\n";
                ADD_FAILURE() << s->name << " on " << s->scene() << ", last log lines:\n" << tail;
            }
        if (HasFailure() && arena) {
            const std::string out = arena->output();
            ADD_FAILURE() << "the arena's log:\n" << out.substr(out.size() > 3000 ? out.size() - 3000 : 0);
        }
        // Each app ends cleanly (under the sanitizers, a report makes its exit status non-zero).
        for (auto& s : seats) {
            const int status = s->app->finish();
            std::ifstream err(dir / s->name / "stderr.txt");
            const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
            EXPECT_EQ(status, 0) << s->name << "'s standard error:\n" << text.substr(0, 4000);
        }
        seats.clear();
        arena.reset();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // The room service the backend's refresh names to the apps that log in from now on.
    void pointAppsAt(unsigned short port) {
        ASSERT_EQ(
            backend.command({"config", "--data", backend.dataDir().string(), "set", "PORT", std::to_string(port)}), 0);
    }

    // A registered player with coins on deposit, whose app is started and logged in at the lobby (with the
    // room service's link up unless told otherwise), reaching the backend at backendPort (the backend's own
    // port when 0).
    Seat& join(const std::string& name, std::int64_t coins, unsigned short backendPort = 0, bool linked = true) {
        auto seat = std::make_unique<Seat>();
        seat->name = name;
        seat->account = backend.registerUser("", "pw secret", name);
        if (coins > 0) backend.deposit(seat->account, coins);
        const fs::path data = dir / name;
        fs::create_directories(data);
        seat->app = std::make_unique<AppProcess>(
            name,
            std::vector<std::string>{"--backend-url",
                                     "http://127.0.0.1:" + std::to_string(backendPort ? backendPort : backend.port()) +
                                         "/public/V0.5/",
                                     "--api-key-file", (backend.dir() / "api.key").string(), "--data", data.string()},
            data / "stderr.txt");
        Seat& s = *seat;
        seats.push_back(std::move(seat));
        EXPECT_TRUE(until([&] { return look(s).shown("Canvas/RegisterPanel/ShowLogin"); })) << name;
        tap(s, "Canvas/RegisterPanel/ShowLogin");
        type(s, "Canvas/LoginPanel/Mobile", s.account.mobile);
        type(s, "Canvas/LoginPanel/Password", "pw secret");
        tap(s, "Canvas/LoginPanel/LoginButton");
        EXPECT_TRUE(until([&] { return look(s).scene() == "Lobby" && s.lobbyCoins() == coins; })) << name;
        if (linked) {
            EXPECT_TRUE(until([&] { return readLog(s).logged("Connection State 0"); })) << name << ": not connected";
        }
        return s;
    }

    Seat& look(Seat& s) {
        s.view = s.app->send({{"cmd", "dump"}});
        return s;
    }
    Seat& readLog(Seat& s) {
        const json answer = s.app->send({{"cmd", "log"}});
        if (answer.contains("lines"))
            for (const json& l : answer["lines"]) s.lines.push_back(l.value("text", ""));
        return s;
    }

    // Every app's clock runs for a little real time, all at once, so none falls behind the arena.
    void run(double seconds = 0.05) {
        for (auto& s : seats) s->app->post({{"cmd", "wait"}, {"seconds", seconds}});
        for (auto& s : seats) EXPECT_TRUE(s->app->answer()["ok"].get<bool>()) << s->name;
    }
    // Runs the apps until done holds, at most limit seconds of real time.
    bool until(const std::function<bool()>& done, double limit = 20) {
        const auto end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(limit));
        while (Clock::now() < end) {
            if (done()) return true;
            run();
        }
        return done();
    }
    // The apps run on for this long; check holds all the while.
    bool throughout(double seconds, const std::function<bool()>& check) {
        const auto end =
            Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
        while (Clock::now() < end) {
            if (!check()) return false;
            run(0.2);
        }
        return check();
    }

    void tap(Seat& s, const std::string& path) {
        const json a = s.app->send({{"cmd", "tap"}, {"path", path}});
        EXPECT_TRUE(a.value("ok", false)) << s.name << " tap " << path << ": " << a.dump();
    }
    void type(Seat& s, const std::string& path, const std::string& text) {
        const json a = s.app->send({{"cmd", "type"}, {"path", path}, {"text", text}});
        EXPECT_TRUE(a.value("ok", false)) << s.name << " type " << path << ": " << a.dump();
    }
    std::string screenshot(Seat& s, const std::string& name) {
        const fs::path shots = fs::path(TALVINE_BIN_DIR) / ".." / "screenshots";
        fs::create_directories(shots);
        std::string file = (shots / name).string();
        const json a = s.app->send({{"cmd", "screenshot"}, {"file", file}});
        EXPECT_TRUE(a.value("ok", false)) << a.dump();
        return file;
    }
    // The message box's text once it is up; the box is closed.
    std::string takeMessage(Seat& s) {
        EXPECT_TRUE(until([&] { return look(s).shown(kMessage + "/Ok"); })) << s.name << ": no message box";
        std::string text = s.text(kMessage + "/Detail");
        tap(s, kMessage + "/Ok");
        return text;
    }

    // Both apps at the stake table of `stake`, until their boards are open.
    void meet(Seat& a, Seat& b, const std::string& stake = "10") {
        for (Seat* s : {&a, &b}) {
            openStakePanel(*s, "PlayOnline");
            tap(*s, kTables + "/Prices/Price " + stake);
            tap(*s, kTables + "/PlayButton");
            if (s == &a) {
                ASSERT_TRUE(until([&] { return look(a).shown(kOnlinePanel + "/OpponentFind"); }));
            }
        }
        expectBoards(a, b);
    }
    // The host's private table at `stake`, made and waiting for a friend: its code.
    std::string privateTable(Seat& host, const std::string& stake = "10") {
        openStakePanel(host, "PrivateTable");
        tap(host, kTables + "/Prices/Price " + stake);
        tap(host, kTables + "/PlayButton");
        EXPECT_TRUE(until([&] { return look(host).shown(kOnlinePanel + "/ShareCodePanel"); }));
        return host.text(kOnlinePanel + "/ShareCodePanel/CodeBox/RoomID");
    }
    // The friend at the host's table by its code, asked about its stake.
    void joinByCode(Seat& guest, const std::string& code) {
        if (!look(guest).shown(kJoinPanel + "/Code")) {
            openStakePanel(guest, "PrivateTable");
            tap(guest, kStakePanel + "/Card/PrivatePanel/JoinButton");
        }
        type(guest, kJoinPanel + "/Code", code);
        tap(guest, kJoinPanel + "/JoinButton");
        EXPECT_TRUE(until([&] { return look(guest).shown(kJoinPanel + "/Confirm/Pay"); }));
    }
    // Both apps from the lobby to the stake panel of their kind of table.
    void openStakePanel(Seat& s, const std::string& mode) {
        tap(s, "Canvas/Modes/" + mode);
        // A player's first game opens through the rules, which the player skips.
        if (look(s).shown("Canvas/HowToPlay")) tap(s, "Canvas/HowToPlay/Card/Skip");
        EXPECT_TRUE(until([&] { return look(s).shown(kStakePanel); }));
    }
    // Plays the columns in order, the first mover on the even plies; each token must land on both boards,
    // with the next turn's timer running on the board whose turn it is.
    void play(Seat& first, Seat& second, const std::vector<int>& columns, std::vector<int>& heights,
              const std::function<void(int ply)>& between = nullptr) {
        for (std::size_t k = 0; k < columns.size(); ++k) {
            Seat& mover = k % 2 ? second : first;
            Seat& other = k % 2 ? first : second;
            const int col = columns[k];
            ASSERT_TRUE(until([&] { return look(mover).shown(kMyTurn) && mover.shown("Canvas/TimerSlider"); }))
                << mover.name << " never got the turn of ply " << k;
            tap(mover, "Canvas/Board/Cell 0," + std::to_string(col));
            const int row = heights[static_cast<std::size_t>(col)]++;
            ASSERT_TRUE(until([&] {
                return look(mover).sprite(cell(row, col)) == "Token/Red" &&
                       look(other).sprite(cell(row, col)) == "Token/Yellow";
            })) << "ply "
                << k << " in column " << col;
            if (between) between(static_cast<int>(k));
        }
    }
    // Who has the first turn once the boards are open.
    std::pair<Seat*, Seat*> firstMover(Seat& a, Seat& b) {
        EXPECT_TRUE(until([&] { return look(a).shown(kMyTurn) || look(b).shown(kMyTurn); }));
        return a.shown(kMyTurn) ? std::pair{&a, &b} : std::pair{&b, &a};
    }
    // Both apps on the board of one match.
    void expectBoards(Seat& a, Seat& b) {
        EXPECT_TRUE(until([&] { return look(a).scene() == "Board" && look(b).scene() == "Board"; }));
        // The seats show the opponent the game server named.
        EXPECT_TRUE(until([&] {
            return look(a).text("Canvas/Seats/OpponentSeat/Text") == b.name &&
                   look(b).text("Canvas/Seats/OpponentSeat/Text") == a.name;
        }));
    }
    // The chat both ways: a line shows only once it comes back, on the sender's side in its own app.
    void chat(Seat& from, Seat& to, const std::string& line) {
        for (Seat* s : {&from, &to})
            if (!look(*s).shown("Canvas/ChatPanel")) tap(*s, "Canvas/ChatButton");
        type(from, "Canvas/ChatPanel/Input", line);
        tap(from, "Canvas/ChatPanel/Send");
        EXPECT_EQ(look(from).text("Canvas/ChatPanel/Input"), "") << "the input is cleared at once";
        auto has = [&](Seat& s, const std::string& side) {
            const auto shown = chatLines(s, side);
            return std::find(shown.begin(), shown.end(), line) != shown.end();
        };
        EXPECT_TRUE(until([&] { return has(look(from), "Mine") && has(look(to), "Theirs"); })) << line;
    }
    // The chat lines of one side ("Mine" or "Theirs") in view in the last dump, oldest first. The lines of
    // a side share their path, so each is read inside its own node.
    static std::vector<std::string> chatLines(const Seat& s, const std::string& side) {
        const auto child = [](const json* n, const std::string& name) -> const json* {
            if (n && n->contains("children"))
                for (const json& c : (*n)["children"])
                    if (c.value("name", "") == name) return &c;
            return nullptr;
        };
        std::vector<std::string> out;
        for (const json* n : nodesNamed(s.view, side))
            if (const json* text = child(child(n, "Bubble"), "Text")) out.push_back(text->value("text", ""));
        return out;
    }
    // Back from the result panel to the lobby; the lobby then shows the backend's balance.
    void backToLobby(Seat& s) {
        tap(s, kResult + "/Lobby");
        EXPECT_TRUE(until([&] { return look(s).scene() == "Lobby"; }));
        const json user = backend.userInfo(s.account);
        const long long settled = user["coin"].get<long long>() + user["deposit_coin"].get<long long>();
        EXPECT_TRUE(until([&] { return look(s).lobbyCoins() == settled; }))
            << s.name << " shows " << s.lobbyCoins() << ", the backend has " << settled;
    }
    // The games list of the history panel: the state shown for the room's game.
    std::string historyState(Seat& s, const std::string& room) {
        tap(s, "Canvas/TopBar/Menu");
        tap(s, "Canvas/MenuPanel/Card/Transactions");
        // The tabs take taps once the first list has come.
        EXPECT_TRUE(until([&] {
            const json* tab = nodeAt(look(s).view, "Canvas/TransactionPanel/Card/Games");
            return tab && tab->value("tappable", false);
        }));
        tap(s, "Canvas/TransactionPanel/Card/Games");
        std::string state;
        until([&] {
            for (const json* n : nodesNamed(look(s).view, "GameID"))
                if (n->value("text", "") == "Table " + room) {
                    const std::string p = (*n)["path"].get<std::string>();
                    state = s.text(p.substr(0, p.rfind('/')) + "/Status");
                }
            return !state.empty();
        });
        tap(s, "Canvas/TransactionPanel/Card/Close");
        if (look(s).shown("Canvas/MenuPanel")) tap(s, "Canvas/MenuPanel/Card/Close");
        return state;
    }

    test::BackendProcess backend;
    fs::path dir;
    std::unique_ptr<ArenaProcess> arena;
    std::vector<std::unique_ptr<Seat>> seats;
};

TEST_F(TwoApps, AStakeMatchToAWinWithChatSettlesTheBalancesBothLobbiesAndHistoriesShow) {
    Seat& asha = join("Asha", 0);
    Seat& ravi = join("Ravi", 100);

    // Too few coins for the cheapest table: the panel says so and stays.
    openStakePanel(asha, "PlayOnline");
    EXPECT_EQ(look(asha).text(kTables + "/Stake/TitlePrice"), "10");
    tap(asha, kTables + "/PlayButton");
    EXPECT_EQ(takeMessage(asha), "You do not have enough coins to join this table.");
    EXPECT_TRUE(look(asha).shown(kStakePanel));
    EXPECT_FALSE(asha.shown(kStakePanel + "/OnlinePanel"));

    // With coins added the lobby shows them at its next refresh (the app coming back to the front).
    backend.deposit(asha.account, 100);
    tap(asha, kStakePanel + "/Card/Close");
    asha.app->send({{"cmd", "focus"}, {"focused", false}});
    asha.app->send({{"cmd", "focus"}, {"focused", true}});
    EXPECT_TRUE(until([&] { return look(asha).lobbyCoins() == 100; }));

    // The stake panel: an open table, then the locked one, which refuses with the Part's message.
    openStakePanel(asha, "PlayOnline");
    EXPECT_EQ(look(asha).text(kTables + "/PlayButton/Text"), "Play now");
    EXPECT_FALSE(asha.shown(kStakePanel + "/Card/PrivatePanel"));
    EXPECT_FALSE(asha.shown(kTables + "/Stake/Lock"));
    screenshot(asha, "stake-panel-open.png");
    tap(asha, kTables + "/Prices/Price 500");
    EXPECT_EQ(look(asha).text(kTables + "/Stake/TitlePrice"), "500");
    EXPECT_TRUE(asha.shown(kTables + "/Stake/Lock"));
    EXPECT_EQ(asha.text(kTables + "/Stake/Detail"), "Open in the evening");
    screenshot(asha, "stake-panel-locked.png");
    tap(asha, kTables + "/PlayButton");
    EXPECT_EQ(takeMessage(asha), "This table is locked now. Try again later.");
    tap(asha, kTables + "/Prices/Price 10");

    // Asha waits at the table of 10 with the flickering search; Ravi at the same stake finds her room.
    tap(asha, kTables + "/PlayButton");
    ASSERT_TRUE(until([&] { return look(asha).text(kOnlinePanel + "/OpponentFind/OpponentName") == "Searching..."; }));
    EXPECT_EQ(asha.text(kOnlinePanel + "/OpponentFind/PlayerName"), "Asha");
    EXPECT_EQ(asha.text(kOnlinePanel + "/OpponentFind/Stake"), "Stake 10 \xC2\xB7 the winner takes 18");
    std::set<std::string> flicker;
    until([&] {
        flicker.insert(look(asha).sprite(kOnlinePanel + "/OpponentFind/OpponentImage"));
        return flicker.size() >= 3;
    });
    EXPECT_GE(flicker.size(), 3u) << "a random avatar every half second";
    screenshot(asha, "waiting-window.png");
    openStakePanel(ravi, "PlayOnline");
    tap(ravi, kTables + "/PlayButton");
    expectBoards(asha, ravi);

    // Chat both ways, then the match: the first mover takes column 0 four times and wins.
    const auto movers = firstMover(asha, ravi);
    Seat* first = movers.first;
    Seat* second = movers.second;
    chat(asha, ravi, "Hello Ravi! Good luck \"champ\"");
    chat(ravi, asha, "Thanks Asha, you too.");
    std::vector<int> heights(7, 0);
    // After a drop the next turn's timer stays up and keeps following the game server's "TIME_VALUE".
    play(*first, *second, {0, 1, 0, 1, 0, 1}, heights, [&](int ply) {
        if (ply != 0) return;
        EXPECT_TRUE(until([&] {
            const json* slider = nodeAt(look(*second).view, "Canvas/TimerSlider");
            return slider && slider->value("value", 30.0) <= 29;
        })) << "the timer of the second turn";
    });
    screenshot(asha, "board-mid-match-chat.png");
    screenshot(ravi, "board-mid-match-chat-other.png");
    play(*first, *second, {0}, heights);

    // Both boards end the game and come to their result panels.
    ASSERT_TRUE(until([&] {
        return look(*first).text(kResult + "/Title") == "You Won!" &&
               look(*second).text(kResult + "/Title") == "You Lost!";
    }));
    EXPECT_TRUE(until([&] {
        return look(*first).text(kResult + "/Message") == "You won the match." &&
               look(*second).text(kResult + "/Message") == "Practice makes perfect.";
    }));
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(first->shown("Canvas/Board/Cell " + std::to_string(row) + ",0/SelectedCircle")) << row;
    screenshot(*first, "result-won.png");
    screenshot(*second, "result-lost.png");

    // Back to the lobby (each app tells the game server it leaves): the settled balances show.
    backToLobby(*first);
    backToLobby(*second);
    EXPECT_EQ(second->lobbyCoins(), 90) << "the loser's stake is gone";
    EXPECT_GT(first->lobbyCoins(), 100) << "the winner has the pot less the commission";
    const json games =
        backend.action("GAME_HISTORY", {{"user_id", std::to_string(first->account.id)}}, first->account.token)["data"];
    ASSERT_TRUE(games.is_array() && !games.empty()) << games.dump();
    const std::string room = games[0].value("room_id", "");
    EXPECT_EQ(historyState(*first, room), "Won");
    EXPECT_EQ(historyState(*second, room), "Lost");
}

// Prometheus scraping both servers while two apps play a stake match: the game is counted as started while
// it runs and as finished once it is won.
TEST_F(TwoApps, PrometheusScrapingBothServersCountsTheMatchStartedThenFinished) {
    test::PrometheusProcess prometheus(dir / "prometheus",
                                       {{"arena", arena->metricsPort()}, {"backend", backend.metricsPort()}});
    ASSERT_TRUE(prometheus.started()) << prometheus.output();
    Seat& asha = join("Asha", 100);
    Seat& ravi = join("Ravi", 100);
    meet(asha, ravi);
    const auto movers = firstMover(asha, ravi);
    EXPECT_TRUE(until([&] { return prometheus.query("sum(talvine_arena_games_started_total)") == "1"; }, 30))
        << prometheus.output();
    EXPECT_EQ(prometheus.query("sum(talvine_arena_games_finished_total) or vector(0)"), "0") << "the game is still on";
    std::vector<int> heights(7, 0);
    play(*movers.first, *movers.second, {0, 1, 0, 1, 0, 1, 0}, heights);
    ASSERT_TRUE(until([&] { return look(*movers.first).text(kResult + "/Title") == "You Won!"; }));
    EXPECT_TRUE(until([&] { return prometheus.query("sum(talvine_arena_games_finished_total)") == "1"; }, 30))
        << prometheus.output();
    EXPECT_EQ(prometheus.query("up{job=\"backend\"}"), "1");
    EXPECT_EQ(prometheus.query("sum(talvine_backend_ledger_mismatched_users)"), "0");
}

TEST_F(TwoApps, APrivateTablePassedOnByItsCodeIsPlayedToADraw) {
    Seat& asha = join("Asha", 100);
    Seat& ravi = join("Ravi", 100);

    openStakePanel(asha, "PrivateTable");
    EXPECT_EQ(look(asha).text(kStakePanel + "/Card/Ribbon/Title"), "Private Table");
    EXPECT_EQ(asha.text(kTables + "/PlayButton/Text"), "Create table");
    EXPECT_TRUE(asha.shown(kStakePanel + "/Card/PrivatePanel"));
    // The code shown once the table is made.
    auto newTable = [&](const std::string& before) {
        tap(asha, kTables + "/PlayButton");
        EXPECT_TRUE(until([&] {
            return look(asha).shown(kOnlinePanel + "/ShareCodePanel") &&
                   asha.text(kOnlinePanel + "/ShareCodePanel/CodeBox/RoomID") != before;
        }));
        return asha.text(kOnlinePanel + "/ShareCodePanel/CodeBox/RoomID");
    };
    // A table Asha makes and leaves again, then the one she passes on.
    const std::string left = newTable("");
    tap(asha, kOnlinePanel + "/Leave");
    EXPECT_TRUE(look(asha).shown(kTables + "/PlayButton")) << "back on the stake panel";
    const std::string code = newTable(left);
    EXPECT_EQ(code.size(), 6u) << code;
    tap(asha, kOnlinePanel + "/ShareCodePanel/Copy");
    EXPECT_TRUE(look(asha).shown(kOnlinePanel + "/ShareCodePanel/Copied"));
    screenshot(asha, "private-table-code.png");

    // Ravi types a wrong code first, then the one on Asha's screen.
    openStakePanel(ravi, "PrivateTable");
    tap(ravi, kStakePanel + "/Card/PrivatePanel/JoinButton");
    ASSERT_TRUE(until([&] { return look(ravi).shown(kJoinPanel + "/Code"); }));
    type(ravi, kJoinPanel + "/Code", code == "AAAAAA" ? "CCCCCC" : "AAAAAA");
    tap(ravi, kJoinPanel + "/JoinButton");
    EXPECT_TRUE(until([&] {
        return look(ravi).text(kJoinPanel + "/RoomMessage") == "No table has that code. Check it and try again.";
    }));
    screenshot(ravi, "join-by-code-wrong.png");
    // The table Asha left closed with her leaving: its code finds nothing, and Ravi is not seated alone in it.
    type(ravi, kJoinPanel + "/Code", left);
    EXPECT_EQ(look(ravi).text(kJoinPanel + "/RoomMessage"), "") << "the refusal goes once the code is edited";
    tap(ravi, kJoinPanel + "/JoinButton");
    EXPECT_TRUE(until([&] {
        return look(ravi).text(kJoinPanel + "/RoomMessage") == "No table has that code. Check it and try again.";
    })) << look(ravi).text(kJoinPanel + "/RoomMessage");
    EXPECT_TRUE(look(ravi).shown(kJoinPanel + "/Code")) << "still on the join panel";
    screenshot(ravi, "join-by-code-left.png");
    type(ravi, kJoinPanel + "/Code", code);
    screenshot(ravi, "join-by-code.png");
    tap(ravi, kJoinPanel + "/JoinButton");
    ASSERT_TRUE(until([&] { return look(ravi).shown(kJoinPanel + "/Confirm/Pay"); }));
    tap(ravi, kJoinPanel + "/Confirm/Pay");
    expectBoards(asha, ravi);

    // A whole board without four in a line: "DRAW_GAME" on both.
    const std::vector<int> draw = {0, 3, 0, 6, 1, 3, 0, 5, 4, 1, 1, 1, 1, 2, 4, 3, 5, 2, 3, 3, 1,
                                   0, 0, 5, 3, 0, 2, 6, 6, 2, 2, 6, 6, 4, 6, 2, 4, 4, 5, 5, 4, 5};
    const auto movers = firstMover(asha, ravi);
    Seat* first = movers.first;
    Seat* second = movers.second;
    std::vector<int> heights(7, 0);
    play(*first, *second, draw, heights);
    ASSERT_TRUE(until([&] {
        return look(asha).text(kResult + "/Title") == "Draw!" && look(ravi).text(kResult + "/Title") == "Draw!";
    }));
    EXPECT_EQ(asha.text("Canvas/WinnerText"), "Draw!");
    EXPECT_TRUE(until([&] { return !look(asha).text(kResult + "/Message").empty(); }));
    screenshot(asha, "result-draw.png");
    backToLobby(asha);
    backToLobby(ravi);
    EXPECT_EQ(asha.lobbyCoins(), 100) << "a draw gives the stakes back";
    EXPECT_EQ(ravi.lobbyCoins(), 100);
    EXPECT_EQ(historyState(asha, code), "Draw");
}

TEST_F(TwoApps, APlayerWhoLeavesFromTheLoadingCoverGivesTheOtherTheWinAndIsToldWhy) {
    Seat& asha = join("Asha", 100);
    Seat& ravi = join("Ravi", 100);
    openStakePanel(asha, "PlayOnline");
    tap(asha, kTables + "/PlayButton");
    ASSERT_TRUE(until([&] { return look(asha).shown(kOnlinePanel + "/OpponentFind"); }));
    openStakePanel(ravi, "PlayOnline");
    tap(ravi, kTables + "/PlayButton");
    ASSERT_TRUE(until([&] { return look(ravi).scene() == "Board"; }));
    // The board's way back lies over its loading cover.
    EXPECT_TRUE(look(ravi).shown("Canvas/LoadScreen"));
    tap(ravi, "Canvas/Back");
    tap(ravi, "Canvas/LeaveQuestion/Card/Leave"); // the stakes are taken: leaving forfeits
    EXPECT_TRUE(until([&] { return look(ravi).scene() == "Lobby"; }));
    ASSERT_TRUE(until([&] { return look(asha).text(kResult + "/Title") == "You Won!"; }));
    EXPECT_EQ(asha.text(kResult + "/Reason"), "Your opponent has left the game.");
    EXPECT_TRUE(until([&] { return !look(asha).text(kResult + "/Message").empty(); }));
    screenshot(asha, "result-opponent-left.png");
    backToLobby(asha);
    EXPECT_GT(asha.lobbyCoins(), 100);
    EXPECT_TRUE(until([&] { return look(ravi).lobbyCoins() == 90; })) << "the stake of the one who left is gone";
}

TEST_F(TwoApps, ALinkCutMidGameWithinTheRecoveryAllowanceShowsTheSignsResumesAndLosesNoMove) {
    // The arena keeps a dropped link's session and seat for kAllowance; the link is cut for kCut of it,
    // longer than the app's first attempts to get it back, which fail meanwhile.
    constexpr int kAllowance = 10;
    constexpr double kCut = 4;
    arena = std::make_unique<ArenaProcess>(
        backend.port(), backend.dir() / "internal.secret",
        json{{"first_turn_delay_ms", 2000}, {"turn_seconds", 30}, {"recovery_seconds", kAllowance}}, dir);
    ASSERT_NE(arena->port(), 0) << arena->output();
    // Asha reaches the arena through a relay the test can cut; Ravi directly.
    LinkProxy relay;
    relay.setTarget(arena->port());
    pointAppsAt(relay.port());
    Seat& asha = join("Asha", 100);
    ASSERT_EQ(relay.relayed(), 1) << "Asha's link goes through the relay";
    pointAppsAt(arena->port());
    Seat& ravi = join("Ravi", 100);
    EXPECT_EQ(relay.relayed(), 1) << "Ravi's does not";

    meet(asha, ravi, "50");
    const auto movers = firstMover(asha, ravi);
    Seat* first = movers.first;
    Seat* second = movers.second;
    std::vector<int> heights(7, 0);
    play(*first, *second, {3, 3}, heights);

    // On Ravi's turn Asha's network goes: her indicator turns yellow and the pop-up comes up.
    Seat& other = ravi;
    if (first != &ravi) play(*first, *second, {2}, heights); // Ravi moves next
    relay.cut();
    ASSERT_TRUE(until([&] { return readLog(asha).logged("Connection State 9") && look(asha).shown(kPopUp); }));
    const auto cutAt = Clock::now();
    const std::string shot = screenshot(asha, "online-connection-lost.png");
    SDL_Surface* png = IMG_Load(shot.c_str());
    ASSERT_NE(png, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ABGR8888, 0);
    const std::ptrdiff_t row = 22, column = 698; // the indicator
    const auto* px = static_cast<const std::uint8_t*>(rgba->pixels) + row * rgba->pitch + column * 4;
    EXPECT_TRUE(px[0] > 180 && px[1] > 150 && px[2] < 90) << int(px[0]) << "," << int(px[1]) << "," << int(px[2]);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(png);

    // Ravi moves while Asha is away; the arena keeps the move for her.
    const int col = 5;
    ASSERT_TRUE(until([&] { return look(other).shown(kMyTurn); }));
    tap(other, "Canvas/Board/Cell 0," + std::to_string(col));
    const int missedRow = heights[col]++;
    ASSERT_TRUE(until([&] { return look(other).sprite(cell(missedRow, col)) == "Token/Red"; }));
    EXPECT_EQ(look(asha).sprite(cell(missedRow, col)), "images/cell-blank") << "nothing reaches her yet";

    // Without network the pop-up stays all the while.
    EXPECT_TRUE(throughout(kCut - std::chrono::duration<double>(Clock::now() - cutAt).count(),
                           [&] { return look(asha).shown(kPopUp); }));
    EXPECT_LT(std::chrono::duration<double>(Clock::now() - cutAt).count(), kAllowance - 2)
        << "the test itself took the allowance: the session could end before the link is back";
    relay.resume();
    tap(asha, kPopUp + "/Card/Reconnect");
    ASSERT_TRUE(until([&] { return readLog(asha).logged("Connection State 8") && !look(asha).shown(kPopUp); }));

    // What she missed arrives: Ravi's token, then her turn; the game goes on to her win.
    EXPECT_TRUE(until([&] { return look(asha).sprite(cell(missedRow, col)) == "Token/Yellow"; }));
    Seat& mover = asha;
    const int rowsBefore = heights[0];
    play(mover, other, {0, 6, 0, 6, 0, 6, 0}, heights);
    EXPECT_EQ(heights[0], rowsBefore + 4);
    ASSERT_TRUE(until([&] {
        return look(asha).text(kResult + "/Title") == "You Won!" && look(ravi).text(kResult + "/Title") == "You Lost!";
    }));
    // Every token of the game is on both boards.
    for (int c = 0; c < 7; ++c)
        for (int r = 0; r < heights[static_cast<std::size_t>(c)]; ++r)
            EXPECT_NE(look(asha).sprite(cell(r, c)), "images/cell-blank") << r << "," << c;
    backToLobby(asha);
    backToLobby(ravi);
}

TEST_F(TwoApps, WithTheArenaDownThePlayerIsToldWhyAndPlaysOnceItIsBack) {
    LinkProxy relay; // no target yet: every link to the room service is turned away
    pointAppsAt(relay.port());
    Seat& asha = join("Asha", 100, 0, false);
    ASSERT_TRUE(until([&] { return readLog(asha).logged("Connection State 5"); }));
    EXPECT_FALSE(look(asha).shown(kPopUp)) << "a connection that cannot be made offers no reconnect";

    openStakePanel(asha, "PlayOnline");
    tap(asha, kTables + "/PlayButton");
    ASSERT_TRUE(until([&] { return look(asha).shown(kMessage + "/Ok"); }));
    screenshot(asha, "stake-panel-no-link.png");
    EXPECT_EQ(takeMessage(asha), "You are not connected to the game server yet. Please try again in a moment.");
    EXPECT_FALSE(asha.shown(kStakePanel + "/OnlinePanel"));

    // The room service is back: the open panel connects again by itself, and the table can be taken.
    relay.setTarget(arena->port());
    ASSERT_TRUE(until([&] { return readLog(asha).logged("Connection State 0"); }));
    tap(asha, kTables + "/PlayButton");
    EXPECT_TRUE(until([&] { return look(asha).text(kOnlinePanel + "/OpponentFind/OpponentName") == "Searching..."; }));
    // Leaving the waiting window leads back to the stake panel.
    tap(asha, kOnlinePanel + "/Leave");
    EXPECT_TRUE(look(asha).shown(kTables + "/PlayButton"));
    EXPECT_FALSE(asha.shown(kStakePanel + "/OnlinePanel"));
}

TEST_F(TwoApps, TheBackendGoingAwayMidMatchLosesNoCoins) {
    // The apps and the arena reach the backend through a relay the test can cut.
    LinkProxy front;
    front.setTarget(backend.port());
    arena = std::make_unique<ArenaProcess>(front.port(), backend.dir() / "internal.secret",
                                           json{{"first_turn_delay_ms", 2000}, {"turn_seconds", 30}}, dir);
    ASSERT_NE(arena->port(), 0) << arena->output();
    pointAppsAt(arena->port());
    Seat& asha = join("Asha", 100, front.port());
    Seat& ravi = join("Ravi", 100, front.port());
    meet(asha, ravi);
    const auto movers = firstMover(asha, ravi);
    Seat* first = movers.first;
    Seat* second = movers.second;
    std::vector<int> heights(7, 0);
    play(*first, *second, {0, 1, 0, 1, 0, 1}, heights);

    // The backend goes: the game goes on to its end on both boards.
    front.cut();
    play(*first, *second, {0}, heights);
    ASSERT_TRUE(until([&] {
        return look(*first).text(kResult + "/Title") == "You Won!" &&
               look(*second).text(kResult + "/Title") == "You Lost!";
    }));
    // The way back finds no backend: the offline screen says so.
    tap(*first, kResult + "/Lobby");
    ASSERT_TRUE(until([&] { return look(*first).scene() == "Offline"; }));
    EXPECT_EQ(first->text("Canvas/Card/Heading"), "You are offline");
    screenshot(*first, "offline-after-match.png");

    // Back again: the lobby shows what the backend holds, and once the arena's settlement (tried again
    // until the backend takes it) has gone through, the lobby's next refresh shows the winner's pot.
    front.resume();
    tap(*first, "Canvas/Card/TryAgain");
    ASSERT_TRUE(until([&] { return look(*first).scene() == "Lobby"; }, 30));
    const auto settled = [&](Seat& s) {
        const json user = backend.userInfo(s.account);
        return user["coin"].get<long long>() + user["deposit_coin"].get<long long>();
    };
    ASSERT_TRUE(until([&] { return settled(*first) > 100; }, 40)) << "the winner's pot";
    first->app->send({{"cmd", "focus"}, {"focused", false}});
    first->app->send({{"cmd", "focus"}, {"focused", true}});
    EXPECT_TRUE(until([&] { return look(*first).lobbyCoins() == settled(*first); }));
    backToLobby(*second);
    EXPECT_EQ(second->lobbyCoins(), 90);
}

// A friend short of the stake is told so before anything is asked of the game server, so the host's table
// stays open for someone who can pay.
TEST_F(TwoApps, AFriendWithoutCoinsForAPrivateTablesStakeIsToldBeforeAskingAndTheTableStaysOpen) {
    Seat& asha = join("Asha", 100);
    Seat& ravi = join("Ravi", 0);
    joinByCode(ravi, privateTable(asha));
    tap(ravi, kJoinPanel + "/Confirm/Pay");
    EXPECT_EQ(look(ravi).text(kJoinPanel + "/RoomMessage"), "You need 10 coins for this table and have 0.");
    screenshot(ravi, "private-table-stake-refused.png");
    tap(ravi, kJoinPanel + "/Confirm/Cancel");
    EXPECT_TRUE(throughout(1, [&] { return look(asha).shown(kOnlinePanel + "/ShareCodePanel"); }))
        << "the host's table stays";
    EXPECT_FALSE(asha.shown(kMessage + "/Ok"));
    EXPECT_EQ(backend.userInfo(asha.account)["deposit_coin"].get<long long>(), 100) << "nothing was taken";
}

// The house's share is the backend's setting, and what the stake panel promises is what the result panel and
// the backend pay.
TEST_F(TwoApps, AStakeResultSaysTheCoinsWonOrLostAndTheBalanceTheBackendHoldsAfterSettling) {
    ASSERT_EQ(
        backend.command({"config", "--data", backend.dataDir().string(), "set", "wallet.commission_percent", "20"}), 0);
    Seat& asha = join("Asha", 100);
    Seat& ravi = join("Ravi", 100);
    openStakePanel(asha, "PlayOnline");
    tap(asha, kTables + "/Prices/Price 10");
    EXPECT_EQ(look(asha).text(kTables + "/Share"), "Stake 10 \xC2\xB7 the winner takes 16");
    tap(asha, kStakePanel + "/Card/Close");
    meet(asha, ravi);
    const auto movers = firstMover(asha, ravi);
    Seat* first = movers.first;
    Seat* second = movers.second;
    std::vector<int> heights(7, 0);
    play(*first, *second, {0, 1, 0, 1, 0, 1, 0}, heights);

    ASSERT_TRUE(until([&] {
        return look(*first).text(kResult + "/Balance") == "Your coins now: 106" &&
               look(*second).text(kResult + "/Balance") == "Your coins now: 90" &&
               !first->text(kResult + "/Message").empty() && !second->text(kResult + "/Message").empty();
    })) << first->text(kResult + "/Balance")
        << " / " << second->text(kResult + "/Balance");
    EXPECT_EQ(first->text(kResult + "/StakeResult"), "You won 16 coins.");
    EXPECT_EQ(second->text(kResult + "/StakeResult"), "You lost your stake of 10 coins.");
    EXPECT_EQ(first->text(kResult + "/Message"), "You won the match.") << "nothing is left to take";
    screenshot(*first, "result-stake-won.png");
    screenshot(*second, "result-stake-lost.png");

    // The final position can be looked at: the panel goes down and comes back up.
    tap(*first, kResult + "/Lower");
    EXPECT_TRUE(look(*first).shown(kResult + "/Title"));
    screenshot(*first, "result-lowered.png");
    tap(*first, kResult + "/Lower");
    screenshot(*first, "result-raised.png");
    backToLobby(*first);
    backToLobby(*second);
    EXPECT_EQ(first->lobbyCoins(), 106);
}

TEST_F(TwoApps, AFriendIsShownAPrivateTablesStakeAndPaysOnlyOnceTheyConfirm) {
    Seat& asha = join("Asha", 100);
    Seat& ravi = join("Ravi", 100);
    const std::string code = privateTable(asha, "50");
    EXPECT_EQ(asha.text(kOnlinePanel + "/ShareCodePanel/Stake"), "Stake 50 \xC2\xB7 the winner takes 90");
    screenshot(asha, "private-table-code-stake.png");

    const auto coins = [&](Seat& s) {
        const json user = backend.userInfo(s.account);
        return user["coin"].get<long long>() + user["deposit_coin"].get<long long>();
    };
    joinByCode(ravi, code);
    EXPECT_EQ(ravi.text(kJoinPanel + "/Confirm/Stake"), "Stake 50 \xC2\xB7 the winner takes 90");
    EXPECT_EQ(ravi.text(kJoinPanel + "/Confirm/Pay/Text"), "Pay 50 and play");
    screenshot(ravi, "join-by-code-confirm.png");
    // Seated at the table but not yet agreed: nothing is taken, from either player, and no game starts.
    EXPECT_TRUE(
        throughout(2, [&] { return look(ravi).scene() == "Lobby" && coins(ravi) == 100 && coins(asha) == 100; }));

    // Declining leaves the table, still paying nothing; the host keeps waiting.
    tap(ravi, kJoinPanel + "/Confirm/Cancel");
    EXPECT_TRUE(until([&] { return look(ravi).shown(kJoinPanel + "/Code"); }));
    EXPECT_TRUE(look(asha).shown(kOnlinePanel + "/ShareCodePanel"));
    EXPECT_EQ(coins(ravi), 100);

    // Agreeing pays the stake and the game starts.
    joinByCode(ravi, code);
    tap(ravi, kJoinPanel + "/Confirm/Pay");
    expectBoards(asha, ravi);
    EXPECT_EQ(coins(ravi), 50);
    EXPECT_EQ(coins(asha), 50);
}

TEST_F(TwoApps, WaitingForAnOpponentShowsTheTimeOffersAWayOutAfterAMinuteAndLeavingCostsNothing) {
    Seat& asha = join("Asha", 100);
    openStakePanel(asha, "PlayOnline");
    tap(asha, kTables + "/PlayButton");
    const std::string window = kOnlinePanel + "/OpponentFind";
    ASSERT_TRUE(until([&] { return look(asha).shown(window + "/Elapsed"); }));
    // The app's clock alone goes on (the arena's is real time, and nobody else is looking for a table).
    const auto advance = [&](double seconds) { asha.app->send({{"cmd", "advance"}, {"seconds", seconds}}); };
    advance(58);
    EXPECT_EQ(look(asha).text(window + "/Elapsed").rfind("Waiting 0:5", 0), 0u) << asha.text(window + "/Elapsed");
    EXPECT_FALSE(asha.shown(window + "/TimeOut"));
    advance(3);
    ASSERT_TRUE(look(asha).shown(window + "/TimeOut/KeepWaiting"));
    screenshot(asha, "waiting-window-time-out.png");
    // Waiting on: the offer comes again a minute later.
    tap(asha, window + "/TimeOut/KeepWaiting");
    EXPECT_FALSE(look(asha).shown(window + "/TimeOut"));
    EXPECT_TRUE(asha.shown(window));
    advance(60);
    EXPECT_EQ(look(asha).text(window + "/Elapsed").rfind("Waiting 2:0", 0), 0u) << asha.text(window + "/Elapsed");
    ASSERT_TRUE(asha.shown(window + "/TimeOut/Leave"));
    // While waiting alone no stake is taken, so leaving has nothing to give back.
    tap(asha, window + "/TimeOut/Leave");
    EXPECT_TRUE(until([&] { return look(asha).shown(kTables + "/PlayButton"); }));
    EXPECT_FALSE(asha.shown(kStakePanel + "/OnlinePanel"));
    const json user = backend.userInfo(asha.account);
    EXPECT_EQ(user["coin"].get<long long>() + user["deposit_coin"].get<long long>(), 100);
    // The table was left: the next player at that stake waits in a room of their own.
    Seat& ravi = join("Ravi", 100);
    openStakePanel(ravi, "PlayOnline");
    tap(ravi, kTables + "/PlayButton");
    EXPECT_TRUE(throughout(2, [&] { return look(ravi).scene() == "Lobby"; }));
    EXPECT_TRUE(ravi.shown(window));
}

TEST_F(TwoApps, TheBackArrowInAStakedMatchAsksFirstWhileTheTurnTimerRunsOn) {
    Seat& asha = join("Asha", 100);
    Seat& ravi = join("Ravi", 100);
    meet(asha, ravi);
    const auto movers = firstMover(asha, ravi);
    Seat& mover = *movers.first;
    Seat& other = *movers.second;
    const std::string question = "Canvas/LeaveQuestion/Card";
    tap(mover, "Canvas/Back");
    ASSERT_TRUE(look(mover).shown(question + "/Stay"));
    EXPECT_EQ(mover.text(question + "/Text"), "You will lose this match and your stake of 10 coins.");
    screenshot(mover, "board-leave-question.png");
    // The game goes on meanwhile: the turn's time keeps running down.
    const auto timer = [&] {
        const json* slider = nodeAt(look(mover).view, "Canvas/TimerSlider");
        return slider ? slider->value("value", 30.0) : 30.0;
    };
    const double before = timer();
    EXPECT_TRUE(until([&] { return timer() <= before - 2; }));
    EXPECT_TRUE(mover.shown(question));
    // Staying keeps the game: the move is played.
    tap(mover, question + "/Stay");
    EXPECT_FALSE(look(mover).shown(question));
    std::vector<int> heights(7, 0);
    play(mover, other, {3}, heights);
    // Leaving, once confirmed, forfeits.
    tap(mover, "Canvas/Back");
    tap(mover, question + "/Leave");
    EXPECT_TRUE(until([&] { return look(mover).scene() == "Lobby"; }));
    ASSERT_TRUE(until([&] { return look(other).text(kResult + "/Title") == "You Won!"; }));
    backToLobby(other);
    EXPECT_EQ(other.lobbyCoins(), 108);
    EXPECT_TRUE(until([&] { return look(mover).lobbyCoins() == 90; }));
}

TEST_F(TwoApps, ChatLinesSentBeforeThePlayerFirstOpensTheChatAreCountedAndShownWhenItOpens) {
    Seat& asha = join("Asha", 100);
    Seat& ravi = join("Ravi", 100);
    joinByCode(ravi, privateTable(asha));
    tap(ravi, kJoinPanel + "/Confirm/Pay");
    expectBoards(asha, ravi);

    // Ravi opens his chat and speaks first; Asha has never opened hers in this match.
    const std::vector<std::string> said = {"Hi Asha!", "Good luck, and have fun"};
    ASSERT_TRUE(until([&] { return !look(ravi).shown("Canvas/LoadScreen"); }));
    tap(ravi, "Canvas/ChatButton");
    for (const std::string& line : said) {
        type(ravi, "Canvas/ChatPanel/Input", line);
        tap(ravi, "Canvas/ChatPanel/Send");
    }
    EXPECT_TRUE(until([&] { return chatLines(look(ravi), "Mine") == said; })) << "the sender sees both as sent";
    EXPECT_TRUE(until([&] { return look(asha).text("Canvas/ChatButton/Unread/Count") == "2"; }))
        << "Asha's chat button counts the lines she has not seen";
    EXPECT_FALSE(asha.shown("Canvas/ChatPanel"));
    screenshot(asha, "online-chat-unread.png");

    tap(asha, "Canvas/ChatButton");
    EXPECT_TRUE(until([&] { return chatLines(look(asha), "Theirs") == said; }));
    EXPECT_FALSE(asha.shown("Canvas/ChatButton/Unread")) << "seen once the panel is open";
    screenshot(asha, "online-chat-first-lines.png");

    // A line while her panel is open counts for nothing; one after she closed it does.
    type(ravi, "Canvas/ChatPanel/Input", "Your move?");
    tap(ravi, "Canvas/ChatPanel/Send");
    EXPECT_TRUE(until([&] {
        const auto lines = chatLines(look(asha), "Theirs");
        return !lines.empty() && lines.back() == "Your move?";
    }));
    EXPECT_FALSE(asha.shown("Canvas/ChatButton/Unread"));
    tap(asha, "Canvas/ChatButton");
    type(ravi, "Canvas/ChatPanel/Input", "Still there?");
    tap(ravi, "Canvas/ChatPanel/Send");
    EXPECT_TRUE(until([&] { return look(asha).text("Canvas/ChatButton/Unread/Count") == "1"; }));
}

// The loser of a game resigns; both accept the rematch, which the other side opens; two games, each settled.
TEST_F(TwoApps, AResignationThenARematchBothAcceptAreTwoGamesSettledEachOnItsOwn) {
    Seat& asha = join("Asha", 100);
    Seat& ravi = join("Ravi", 100);
    meet(asha, ravi, "10");
    const auto movers = firstMover(asha, ravi);
    Seat* first = movers.first;
    Seat* second = movers.second;
    // The second mover resigns during the first's turn, asked first.
    ASSERT_TRUE(until([&] { return look(*second).shown("Canvas/Resign"); }));
    tap(*second, "Canvas/Resign");
    ASSERT_TRUE(until([&] { return look(*second).shown("Canvas/ResignQuestion/Card/Resign"); }));
    EXPECT_EQ(second->text("Canvas/ResignQuestion/Card/Text"), "You lose your stake of 10 coins.");
    screenshot(*second, "online-resign-question.png");
    tap(*second, "Canvas/ResignQuestion/Card/Resign");
    ASSERT_TRUE(until([&] {
        return look(*first).text(kResult + "/Reason") == "Your opponent resigned." &&
               look(*second).text(kResult + "/Reason") == "You resigned.";
    }));
    EXPECT_TRUE(until([&] { return look(*first).text(kResult + "/Title") == "You Won!"; }));

    // The offer on both result panels; Ravi or Asha accepts first, the other sees it.
    ASSERT_TRUE(
        until([&] { return look(*first).shown(kResult + "/Rematch") && look(*second).shown(kResult + "/Rematch"); }));
    tap(*first, kResult + "/Rematch");
    ASSERT_TRUE(until([&] {
        return look(*second).text(kResult + "/RematchStatus") == "Your opponent wants a rematch" &&
               look(*first).text(kResult + "/RematchStatus") == "Waiting for your opponent...";
    }));
    EXPECT_EQ(second->text(kResult + "/StakeResult"), "You lost your stake of 10 coins.");
    ASSERT_TRUE(until([&] { return look(*second).text(kResult + "/Rating").starts_with("Rating "); }));
    const std::string ratingAfterFirst = second->text(kResult + "/Rating");
    screenshot(*second, "online-rematch-offer.png");
    tap(*second, kResult + "/Rematch");

    // A fresh board on both, opened by the one who moved second.
    ASSERT_TRUE(until([&] { return !look(*first).shown(kResult) && !look(*second).shown(kResult); }));
    expectBoards(asha, ravi);
    const auto again = firstMover(asha, ravi);
    EXPECT_EQ(again.first, second) << "the other side opens the rematch";
    std::vector<int> heights(7, 0);
    play(*second, *first, {0, 1, 0, 1, 0, 1, 0}, heights);
    ASSERT_TRUE(until([&] { return look(*second).text(kResult + "/Title") == "You Won!"; }));
    ASSERT_TRUE(until([&] {
        const std::string now = look(*second).text(kResult + "/Rating");
        return now.starts_with("Rating ") && now != ratingAfterFirst;
    })) << "the rematch moved the rating again";

    // Each game settled on its own: 10 from each, 18 to each game's winner.
    ASSERT_TRUE(until([&] {
        return backend
                   .action("GAME_HISTORY", {{"user_id", std::to_string(asha.account.id)}}, asha.account.token)["data"]
                   .size() == 2;
    }));
    for (Seat* s : {&asha, &ravi}) {
        const json user = backend.userInfo(s->account);
        EXPECT_EQ(user["coin"].get<long long>() + user["deposit_coin"].get<long long>(), 98) << s->name;
        // Each game rated both players once: two games, one won, one lost, apiece.
        const json profile =
            backend.action("PROFILE", {{"user_id", std::to_string(s->account.id)}}, s->account.token)["data"];
        EXPECT_EQ(profile["games"], 2) << s->name;
        EXPECT_EQ(profile["wins"], 1) << s->name;
        EXPECT_EQ(profile["losses"], 1) << s->name;
    }
    backToLobby(asha);
    backToLobby(ravi);
}

// After a game one declines (by leaving): the other is told and goes back to the table list with the reason.
TEST_F(TwoApps, ARematchDeclinedIsToldAndTheOtherIsBackAtTheTableList) {
    Seat& asha = join("Asha", 100);
    Seat& ravi = join("Ravi", 100);
    meet(asha, ravi, "10");
    const auto movers = firstMover(asha, ravi);
    Seat* first = movers.first;
    Seat* second = movers.second;
    ASSERT_TRUE(until([&] { return look(*first).shown("Canvas/Resign"); }));
    tap(*first, "Canvas/Resign");
    tap(*first, "Canvas/ResignQuestion/Card/Resign");
    ASSERT_TRUE(
        until([&] { return look(*second).shown(kResult + "/Rematch") && look(*first).shown(kResult + "/Rematch"); }));
    tap(*second, kResult + "/Rematch");
    ASSERT_TRUE(
        until([&] { return look(*first).text(kResult + "/RematchStatus") == "Your opponent wants a rematch"; }));
    tap(*first, kResult + "/Lobby"); // going is no to it
    EXPECT_TRUE(until([&] { return look(*first).scene() == "Lobby"; }));
    EXPECT_FALSE(first->shown(kStakePanel)) << "the one who chose the lobby is there";
    ASSERT_TRUE(
        until([&] { return look(*second).text(kResult + "/RematchStatus") == "Your opponent declined the rematch."; }));
    EXPECT_FALSE(second->shown(kResult + "/Rematch"));
    ASSERT_TRUE(until([&] { return look(*second).scene() == "Lobby" && second->shown(kStakePanel); }));
    EXPECT_EQ(takeMessage(*second), "Your opponent declined the rematch.");
    EXPECT_TRUE(look(*second).shown(kTables + "/PlayButton")) << "on the table list, ready to play again";
}

} // namespace
} // namespace talvine::e2e
