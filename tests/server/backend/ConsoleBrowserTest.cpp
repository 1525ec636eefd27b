// The operator console in a real headless Chromium: the service in this process on a hand-advanced
// clock, the console on its own loopback port, the operator made by the real `operator add` command.
#include <sys/wait.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "Eventually.h"
#include "HeadlessChromium.h"
#include "LiveService.h"
#include "backend/Console.h"
#include "backend/ConsoleServer.h"
#include "backend/DataFolder.h"
#include "backend/OperatorRules.h"
#include "backend/Totp.h"
#include "common/Crypto.h"
#include "protocol/InternalApi.h"

using nlohmann::json;
using talvine::test::HeadlessChromium;
using talvine::test::LiveService;
namespace backend = talvine::backend;
namespace totp = talvine::backend::totp;

namespace {

const std::string kOperator = "ana";
const std::string kPassword = "operator password 1";

// Runs the program with the password on its standard input; its exit code, its output in out.
int runProgram(const std::string& args, const std::string& input, std::string& out) {
    const std::string cmd =
        "printf '%s\\n' '" + input + "' | '" + std::string(TALVINE_BIN_DIR) + "/talvine-backend' " + args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    char buf[4096];
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int st = ::pclose(p);
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

class ConsoleInChromium : public ::testing::Test {
protected:
    void SetUp() override {
        if (HeadlessChromium::browserPath().empty() || HeadlessChromium::driverPath().empty())
            GTEST_SKIP() << "chromium or chromedriver is not installed";
        std::string args = "operator --data '" + s.dir().string() + "'";
        if (s.db().postgres()) args += " --database '" + s.db().url() + "'";
        std::string out;
        ASSERT_EQ(runProgram(args + " add " + kOperator, kPassword, out), 0) << out;
        const std::string mark = "one-time code secret: ";
        const auto at = out.find(mark);
        ASSERT_NE(at, std::string::npos) << out;
        auto decoded = totp::base32Decode(out.substr(at + mark.size(), out.find('\n', at) - at - mark.size()));
        ASSERT_TRUE(decoded && decoded->size() == 20) << out;
        secret = *decoded;
        ASSERT_NE(out.find("otpauth://totp/"), std::string::npos) << out;
        // The secret is kept sealed, never as the app reads it.
        const std::string stored = s.db().value("SELECT totp_secret FROM operators WHERE name = $1", {kOperator});
        EXPECT_EQ(stored.find(totp::base32Encode(secret)), std::string::npos);

        console = std::make_unique<backend::Console>(s.store(), s.config(), s.clock,
                                                     backend::dataSecret(s.dir(), backend::kConsoleKeyFile),
                                                     backend::ConfigLayers{"", (s.dir() / "config.json").string()});
        server = std::make_unique<backend::ConsoleServer>("127.0.0.1:0", *console);
        web = std::make_unique<HeadlessChromium>(1000, 1200);
        ASSERT_TRUE(web->ready()) << "chromedriver could not start a headless Chromium";
    }

    std::string url(const std::string& page) const {
        return "http://127.0.0.1:" + std::to_string(server->port()) + "/console/" + page;
    }
    // Clicks a button that sends its form, and waits for the page that answers it (a new document).
    void submit(const std::string& css) {
        web->script("window.talvineOldPage = true;");
        web->click(css);
        // The browser's navigation, not a clock: the next page's checks say whether it came.
        (void)talvine::test::eventually([&] { return web->script("return window.talvineOldPage === true;") != true; });
    }
    // Saved in build/screenshots/ for docs/console.md.
    void screenshot(const std::string& name) {
        const auto dir = std::filesystem::path(TALVINE_BIN_DIR) / ".." / "screenshots";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(web->screenshot(dir / name));
    }
    std::string codeNow() const { return totp::code(secret, totp::stepAt(s.clock.now())); }

    // Fills the sign-in form and sends it; the page's message afterwards.
    std::string signIn(const std::string& code, const std::string& password = kPassword) {
        web->open(url("sign-in"));
        web->type("#name", kOperator);
        web->type("#password", password);
        web->type("#code", code);
        submit("#sign-in");
        return web->text("#message");
    }

    // A player with withdrawable winnings (180 coins) and 100 deposited: both deposit 200, the player wins a game
    // against the other.
    struct Players {
        std::int64_t player = 0;
        std::string token;
        std::int64_t other = 0;
    };
    Players playerWithWinnings(const std::string& mobile) {
        const std::string otherMobile = mobile.substr(0, 9) + "9";
        Players p;
        p.token = s.registerAndLogin(mobile);
        s.registerAndLogin(otherMobile);
        auto& store = s.store();
        p.player = store.findPlayers(mobile, 1).at(0).id;
        p.other = store.findPlayers(otherMobile, 1).at(0).id;
        const auto now = s.clock.now();
        for (auto [who, order] : {std::pair{p.player, "order-a"}, std::pair{p.other, "order-b"}}) {
            store.createOrder(order, who, 200, "local", now);
            store.completeOrder(order, "ref", now);
        }
        backend::GameRow g;
        std::vector<std::int64_t> refused;
        store.startGame("game-1", "room-1", 100, {p.player, p.other}, now, &g, &refused);
        store.finishGame("game-1", "win", p.player, 10, 0.5, now, &g);
        return p;
    }

    LiveService s;
    std::string secret;
    std::unique_ptr<backend::Console> console;
    std::unique_ptr<backend::ConsoleServer> server;
    std::unique_ptr<HeadlessChromium> web;
};

TEST_F(ConsoleInChromium, SignInSettleWithdrawalsBlockAPlayerAndEveryStepIsAudited) {
    const auto [player, token, other] = playerWithWinnings("9600000001");
    auto& store = s.store();
    const auto paid = *store.requestWithdrawal(player, 100, "9600000001", 1, s.clock.now());
    const auto failed = *store.requestWithdrawal(player, 50, "9600000001", 1, s.clock.now());
    EXPECT_EQ(store.userById(player)->coin, 30);

    EXPECT_EQ(signIn(codeNow()), "");
    EXPECT_EQ(web->text("h1"), "Withdrawals (pending)");
    EXPECT_EQ(web->text("#operator"), kOperator);
    screenshot("console-withdrawals.png");
    submit("#paid-" + std::to_string(paid));
    EXPECT_NE(web->waitForText("#message", "marked").find("withdrawal " + std::to_string(paid) + " marked paid"),
              std::string::npos);
    submit("#failed-" + std::to_string(failed));
    EXPECT_NE(web->waitForText("#message", "failed").find("marked failed"), std::string::npos);
    // Both settled: the queue is empty, and marking one again follows the command line's rule.
    EXPECT_EQ(web->text("#withdrawals"), "No withdrawals.");
    web->open(url("withdrawals?state=paid"));
    EXPECT_NE(web->text("#withdrawals").find("9600000001"), std::string::npos);

    // The player's page, found by number: the failed withdrawal's coins are back.
    web->open(url("player?q=9600000001"));
    EXPECT_EQ(web->text("#coin"), "80");
    EXPECT_EQ(web->text("#player-state"), "active");
    EXPECT_NE(web->text("#ledger").find("withdrawal"), std::string::npos);
    EXPECT_NE(web->text("#games").find("game-1"), std::string::npos);
    EXPECT_NE(web->text("#payments").find("order-a"), std::string::npos);
    EXPECT_EQ(store.userById(player)->coin, 80);

    web->type("#reason", "cheating <script>alert(1)</script>");
    submit("#block");
    EXPECT_NE(web->waitForText("#message", "blocked").find("The player is blocked"), std::string::npos);
    EXPECT_NE(web->text("#player-state").find("cheating <script>alert(1)</script>"), std::string::npos);
    screenshot("console-player-blocked.png");

    // Blocked: the login is refused with the reason, the old token no longer works, and no table seats them.
    auto login = s.action("LOGIN", {{"mobile", "9600000001"}, {"password", "pw"}});
    EXPECT_EQ(login["status"], "NOT_OK");
    EXPECT_EQ(login["message"], "This account is blocked.");
    EXPECT_EQ(s.action("PROFILE", {{"user_id", std::to_string(player)}}, token)["status"], "NOT_VALID");
    auto arena = [&](const std::string& op, const json& body) {
        auto r =
            s.client().request("POST", std::string(talvine::protocol::internal::BasePath) + op, body.dump(),
                               "application/json", {{"Authorization", "Bearer " + talvine::test::kInternalSecret}});
        return json::parse(r.body, nullptr, false);
    };
    EXPECT_EQ(arena("token", {{"token", token}})["status"], "NOT_VALID");
    auto start = arena("game/start",
                       {{"game_id", "game-2"}, {"room_id", "room-2"}, {"stake", 10}, {"players", {player, other}}});
    EXPECT_EQ(start["status"], "NOT_OK");
    EXPECT_EQ(start["message"], "A player is blocked.");
    EXPECT_EQ(start["data"]["refused"], json::array({player}));

    // Every step is in the audit table, and on its page.
    const auto rows = s.db().rows("SELECT operator_name, action, target FROM audit_log ORDER BY id");
    const std::vector<std::vector<std::string>> expected = {
        {kOperator, "sign_in", "operator " + kOperator},
        {kOperator, "withdrawal_paid", "withdrawal " + std::to_string(paid)},
        {kOperator, "withdrawal_failed", "withdrawal " + std::to_string(failed)},
        {kOperator, "block", "player " + std::to_string(player)}};
    EXPECT_EQ(rows, expected);
    web->open(url("audit"));
    EXPECT_NE(web->text("#audit").find("withdrawal_paid"), std::string::npos);

    // Unblocked, the player logs in again.
    web->open(url("player?q=" + std::to_string(player)));
    web->type("#reason", "appeal accepted");
    submit("#unblock");
    web->waitForText("#message", "unblocked");
    EXPECT_EQ(s.action("LOGIN", {{"mobile", "9600000001"}, {"password", "pw"}})["status"], "OK");

    // Sign-out ends the session: its cookie opens nothing any more.
    submit("#sign-out");
    EXPECT_EQ(web->waitForText("#message", "signed out"), "You are signed out.");
    web->open(url("withdrawals"));
    EXPECT_EQ(web->text("h1"), "Sign in");
}

TEST_F(ConsoleInChromium, TheOtherPagesShowWhatTheBackendRecorded) {
    const auto [player, token, other] = playerWithWinnings("9600000002");
    auto& store = s.store();
    backend::GameRow g;
    std::vector<std::int64_t> refused;
    ASSERT_EQ(store.startGame("game-live", "room-live", 5, {player, other}, s.clock.now(), &g, &refused),
              backend::GameStart::Started);
    store.addReport({other, player, "room-1", "abuse", R"([{"from":"x","text":"<b>rude</b>"}])"}, 10, s.clock.now());
    ASSERT_EQ(signIn(codeNow()), "");

    web->open(url("games"));
    EXPECT_NE(web->text("#running-games").find("room-live"), std::string::npos);
    web->open(url("ledger"));
    EXPECT_EQ(web->text("#message"), "The ledger balances.");
    web->open(url("reports"));
    EXPECT_NE(web->text("#reports").find("<b>rude</b>"), std::string::npos);
    const std::string report = s.db().value("SELECT id FROM reports");
    submit("#resolve-" + report);
    EXPECT_EQ(web->text("#message"), "Report " + report + " is resolved.");
    EXPECT_TRUE(web->element("#resolve-" + report).empty());
    EXPECT_EQ(s.db().value("SELECT status FROM reports"), "resolved");

    web->open(url("config"));
    web->type("#key", "wallet.commission_percent");
    web->type("#value", "12");
    submit("#change");
    EXPECT_NE(web->waitForText("#message", "changed").find("wallet.commission_percent is changed"), std::string::npos);
    EXPECT_NE(web->text("#config-changes").find("10"), std::string::npos);
    EXPECT_NE(web->text("#config").find("\"commission_percent\": 12"), std::string::npos);
    web->type("#key", "wallet.commission_percent");
    web->type("#value", "lots");
    submit("#change");
    EXPECT_EQ(web->waitForText("#message", "").empty(), false);
    EXPECT_EQ(web->element("#message.error").empty(), false);
    const auto changes = s.db().rows("SELECT key, before_value, after_value, changed_by FROM config_changes");
    EXPECT_EQ(changes, (std::vector<std::vector<std::string>>{{"wallet.commission_percent", "10", "12", kOperator}}));
    EXPECT_EQ(s.db().value("SELECT COUNT(*) FROM audit_log WHERE action = 'config_change'"), "1");
}

// What the console refuses, each in its own fresh session: the action does nothing and the page says why.
TEST_F(ConsoleInChromium, RefusesAFormWithoutItsTokenASessionAfterExpiryAndWrongCodesWithTheLoginLimits) {
    const auto p = playerWithWinnings("9600000003");
    const auto id = *s.store().requestWithdrawal(p.player, 100, "9600000003", 1, s.clock.now());
    const auto limits = backend::ConsoleSettings{};

    // A form without its token, and one with another's (as another site's post would come): refused, and
    // the withdrawal stays pending.
    ASSERT_EQ(signIn(codeNow()), "");
    for (const char* tamper : {"e.remove()", "e.value = 'forged'"}) {
        web->script(std::string("document.querySelectorAll('input[name=token]').forEach(e => ") + tamper + ");");
        submit("#paid-" + std::to_string(id));
        EXPECT_NE(web->text("#message").find("did not come from the console"), std::string::npos) << tamper;
        EXPECT_EQ(s.store().withdrawals(backend::WithdrawalStatus::Pending).size(), 1u);
        web->open(url("withdrawals"));
    }

    // Idle too long: the next page is the sign-in, saying why.
    s.clock.advance(limits.sessionIdleSeconds + 1);
    web->open(url("withdrawals"));
    EXPECT_EQ(web->text("h1"), "Sign in");
    EXPECT_EQ(web->text("#message"), "Your session has ended. Please sign in again.");

    // In use all along, a session still ends at its greatest age.
    s.clock.advance(totp::kStepSeconds);
    ASSERT_EQ(signIn(codeNow()), "");
    for (std::int64_t age = 0; age <= limits.sessionMaxSeconds; age += limits.sessionIdleSeconds - 10) {
        s.clock.advance(limits.sessionIdleSeconds - 10);
        web->open(url("ledger"));
        if (age + limits.sessionIdleSeconds - 10 < limits.sessionMaxSeconds) {
            ASSERT_EQ(web->text("h1"), "Ledger check");
        }
    }
    EXPECT_EQ(web->text("h1"), "Sign in");
    EXPECT_EQ(web->text("#message"), "Your session has ended. Please sign in again.");

    // A code used once is refused, and so are wrong ones: after the players' free failures the
    // right code waits too, as a player's right password would.
    s.clock.advance(totp::kStepSeconds);
    const std::string used = codeNow();
    ASSERT_EQ(signIn(used), "");
    submit("#sign-out");
    web->waitForText("#message", "signed out");
    const auto login = backend::LoginSettings{};
    EXPECT_EQ(signIn(used), "The name, password or code is wrong.");
    const std::string wrong = used == "000000" ? "000001" : "000000";
    for (int i = 1; i < login.freeFailures; ++i) EXPECT_EQ(signIn(wrong), "The name, password or code is wrong.");
    EXPECT_EQ(signIn(codeNow(), "not the password"),
              "Too many failed sign-ins. Please try again in " + std::to_string(login.firstDelay) + " seconds.");
    s.clock.advance(login.firstDelay);
    s.clock.advance(totp::kStepSeconds);
    EXPECT_EQ(signIn(codeNow()), "");
    EXPECT_EQ(web->text("h1"), "Withdrawals (pending)");
    EXPECT_EQ(s.db().value("SELECT COUNT(*) FROM audit_log WHERE action = 'sign_in_failed'"),
              std::to_string(login.freeFailures));
    EXPECT_EQ(s.db().value("SELECT COUNT(*) FROM audit_log WHERE action = 'sign_in_refused'"), "1");
}

} // namespace

namespace {

using talvine::test::BackendProcess;

// The program's own console: its operators from the command line, its address apart from the public one,
// the sign-in page's safety in its headers.
TEST(ConsoleProgram, OperatorsFromTheCommandLineAndTheSignInPageOnTheInternalPortOnly) {
    BackendProcess b;
    const std::string data = b.dataDir().string();
    std::string out;
    auto run = [&](const std::string& args, const std::string& input) {
        out.clear();
        std::string all = "operator --data '" + data + "'";
        if (b.db().postgres()) all += " --database '" + b.db().url() + "'";
        return runProgram(all + " " + args, input, out);
    };
    EXPECT_EQ(run("add ana", "short"), 1);
    EXPECT_NE(out.find("12 characters"), std::string::npos) << out;
    EXPECT_EQ(run("add 'a b'", kPassword), 1);
    EXPECT_EQ(run("add ana", kPassword), 0) << out;
    EXPECT_EQ(run("add ana", kPassword), 1);
    EXPECT_NE(out.find("exists already"), std::string::npos) << out;
    EXPECT_EQ(run("list", ""), 0);
    EXPECT_NE(out.find("\"name\":\"ana\""), std::string::npos) << out;
    // The hash is the players' kind; the command never echoes the password.
    EXPECT_EQ(b.db().value("SELECT password_hash FROM operators WHERE name = 'ana'").rfind("$argon2id$", 0), 0u);
    EXPECT_EQ(out.find(kPassword), std::string::npos);

    ASSERT_NE(b.consolePort(), 0) << b.log();
    talvine::server::LoopbackClient console("127.0.0.1", b.consolePort());
    auto page = console.request("GET", "/console/sign-in", "", "", {});
    EXPECT_EQ(page.status, 200);
    const std::string csp = page.header("Content-Security-Policy");
    for (const char* part : {"default-src 'none'", "style-src 'self'", "form-action 'self'", "frame-ancestors 'none'"})
        EXPECT_NE(csp.find(part), std::string::npos) << csp;
    EXPECT_EQ(page.header("X-Frame-Options"), "DENY");
    const std::string cookie = page.header("Set-Cookie");
    for (const char* part : {"HttpOnly", "SameSite=Strict", "Path=/console/"})
        EXPECT_NE(cookie.find(part), std::string::npos) << cookie;
    EXPECT_NE(page.body.find("name=\"token\""), std::string::npos);
    // Not on the public port, and nothing of the console's own key in a page.
    EXPECT_EQ(b.get("/console/sign-in").status, 404);
    const std::string key = talvine::backend::dataSecret(b.dataDir(), talvine::backend::kConsoleKeyFile);
    EXPECT_EQ(page.body.find(key), std::string::npos);
    // A sign-in posted without the page's cookie and token changes nothing and says why.
    auto forged = console.request("POST", "/console/sign-in", "name=ana&password=x&code=123456",
                                  "application/x-www-form-urlencoded", {});
    EXPECT_EQ(forged.status, 403);
    EXPECT_NE(forged.body.find("did not come from the console"), std::string::npos);

    EXPECT_EQ(run("remove ana", ""), 0);
    EXPECT_EQ(run("remove ana", ""), 1);

    // The command line's configuration changes are in the same history as the console's.
    std::string config = "config --data '" + data + "'";
    if (b.db().postgres()) config += " --database '" + b.db().url() + "'";
    out.clear();
    ASSERT_EQ(runProgram(config + " set wallet.history_limit 40", "", out), 0) << out;
    out.clear();
    ASSERT_EQ(runProgram(config + " history", "", out), 0) << out;
    EXPECT_NE(out.find("\"by\":\"command line\""), std::string::npos) << out;
    EXPECT_NE(out.find("\"after\":\"40\""), std::string::npos) << out;
}

} // namespace
