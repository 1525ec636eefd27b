// The arena's internal API over real HTTP: tokens, stakes and settlement.
#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "BackendProcess.h"

using nlohmann::json;
using talvine::test::BackendProcess;
using talvine::test::uid;
using Account = BackendProcess::Account;

namespace {

using ArenaApi = talvine::test::WithBackend;

// One long sequence on the same accounts: each step starts from the balances the step before left,
// so a step moved or added changes the numbers expected further down.
TEST_F(ArenaApi, ArenaSettlesStakesIdempotentlyAndRecordsHistory) {
    auto p1 = b.registerUser("9000000080", "pw", "Asha");
    auto p2 = b.registerUser("9000000081", "pw", "Rook");
    auto poor = b.registerUser("9000000082", "pw", "Poor");
    b.deposit(p1, 30);
    b.winCoins(p1, 90); // p1 now has deposit 30 (after the helper's own stake) and coin 90
    b.deposit(p2, 100);
    auto before = b.userInfo(p1);
    ASSERT_EQ(before["deposit_coin"], 30);
    ASSERT_EQ(before["coin"], 90);

    // p1 holds 30 deposited and 90 won coins, so a stake of 50 takes all 30 of the deposit and 20
    // of the coins, leaving 0 and 70.
    json start = {{"game_id", "G-1"}, {"room_id", "room 1"}, {"stake", 50}, {"players", {p1.id, p2.id}}};
    auto s1 = b.internal("game/start", start);
    ASSERT_EQ(s1["status"], "OK") << s1.dump();
    EXPECT_EQ(b.internal("game/start", start)["status"], "OK"); // repeated: no second charge
    auto u1 = b.userInfo(p1);
    EXPECT_EQ(u1["deposit_coin"], 0); // deposited coins go first
    EXPECT_EQ(u1["coin"], 70);
    EXPECT_EQ(b.userInfo(p2)["deposit_coin"], 50);
    // The same id with another stake is not a repeat but a conflict, and is refused rather than
    // answered with the stored game.
    json changed = start;
    changed["stake"] = 60;
    EXPECT_EQ(b.internal("game/start", changed)["status"], "NOT_OK");

    // A start charges all its players or none. p1 has 70 and could pay 50, but the other cannot,
    // so the whole start fails and the answer names only the one who was short.
    auto refused =
        b.internal("game/start", {{"game_id", "G-2"}, {"room_id", "r"}, {"stake", 50}, {"players", {p1.id, poor.id}}});
    EXPECT_EQ(refused["status"], "NOT_OK");
    EXPECT_EQ(refused["data"]["refused"], json::array({poor.id}));
    EXPECT_EQ(b.userInfo(p1)["coin"], 70); // nothing taken from the one who could pay

    // The prize goes to the winner's coin balance, not the deposit: p2 keeps the 50 deposited
    // coins left after the stake and gains 90. Repeating the same result is accepted without
    // paying again, while another result for a settled game is refused.
    json finish = {{"game_id", "G-1"}, {"result", "win"}, {"winner", p2.id}};
    auto f1 = b.internal("game/finish", finish);
    ASSERT_EQ(f1["status"], "OK") << f1.dump();
    EXPECT_EQ(f1["data"]["winning_amount"], 90); // pot 100 less 10 %
    EXPECT_EQ(b.internal("game/finish", finish)["status"], "OK");
    EXPECT_EQ(b.internal("game/finish", {{"game_id", "G-1"}, {"result", "draw"}})["status"], "NOT_OK");
    EXPECT_EQ(b.userInfo(p2)["coin"], 90);

    // A draw returns each stake where it came from.
    ASSERT_EQ(b.internal("game/start",
                         {{"game_id", "G-3"}, {"room_id", "r3"}, {"stake", 60}, {"players", {p1.id, p2.id}}})["status"],
              "OK");
    ASSERT_EQ(b.internal("game/finish", {{"game_id", "G-3"}, {"result", "draw"}})["status"], "OK");
    // The stake of 60 took 60 of p1's 70 coins, and from p2 the 50 deposited plus 10 of 90 coins.
    // Each part must return to its own balance, or deposited coins would turn into won ones.
    EXPECT_EQ(b.userInfo(p1)["coin"], 70);
    EXPECT_EQ(b.userInfo(p2)["coin"], 90);
    EXPECT_EQ(b.userInfo(p2)["deposit_coin"], 50);

    auto games = b.action("GAME_HISTORY", {{"user_id", uid(p1)}}, p1.token);
    ASSERT_EQ(games["status"], "OK");
    ASSERT_GE(games["data"].size(), 2u);
    // G-3 and G-1 being neighbours also shows that the refused G-2 left no entry between them.
    const json& g = games["data"][1]; // newest first: G-3, then G-1
    EXPECT_EQ(g["room_id"], "room 1");
    EXPECT_EQ(g["winner_player"], std::to_string(p2.id));
    EXPECT_EQ(g["winning_amount"], "90");
    EXPECT_EQ(g["join_fee"], "50");
    EXPECT_FALSE(g["date"].get<std::string>().empty());
    // In this answer the amounts and ids are strings and the player list is JSON text inside a
    // string, so it needs a parse of its own. The internal calls return plain numbers.
    json players = json::parse(g["player"].get<std::string>());
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0]["PLAYER"], std::to_string(p1.id));
    EXPECT_EQ(players[0]["NAME"], "Asha");
    EXPECT_EQ(players[1]["NAME"], "Rook");
    EXPECT_EQ(games["data"][0]["room_id"], "r3");

    auto who = b.internal("token", {{"token", p1.token}});
    EXPECT_EQ(who["status"], "OK");
    EXPECT_EQ(who["data"]["id"], p1.id);
    EXPECT_EQ(who["data"]["name"], "Asha");
    // An unknown player token is an ordinary answer with its own status, but a wrong internal
    // secret is turned away at the HTTP level with 401.
    EXPECT_EQ(b.internal("token", {{"token", "nope"}})["status"], "NOT_VALID");
    EXPECT_EQ(b.internal("token", {{"token", p1.token}}, "wrong secret")["http_status"], 401);
    EXPECT_EQ(b.internal("game/finish", {{"game_id", "G-9"}, {"result", "win"}, {"winner", p1.id}})["status"],
              "NOT_OK");
    // Ids are checked for their characters (a space and '!' here), and a player may not be listed
    // twice, which would stake one account against itself.
    EXPECT_EQ(b.internal("game/start", {{"game_id", "bad id!"}, {"stake", 1}, {"players", {p1.id, p2.id}}})["status"],
              "NOT_OK");
    EXPECT_EQ(b.internal("game/start", {{"game_id", "G-4"}, {"stake", 1}, {"players", {p1.id, p1.id}}})["status"],
              "NOT_OK");
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

TEST_F(ArenaApi, AWonOrDrawnGameRatesItsPlayersOnceAndAnAbandonedOneDoesNot) {
    auto p1 = b.registerUser("9000000090", "pw", "Asha");
    auto p2 = b.registerUser("9000000091", "pw", "Rook");
    b.deposit(p1, 100);
    b.deposit(p2, 100);
    // Asks the backend anew at each call, so it shows the stored rating and not the one a finish
    // reported. The auto return type gives back a copy, not a reference into the reply.
    auto rating = [&](const Account& a) { return b.internal("token", {{"token", a.token}})["data"]["rating"]; };
    EXPECT_EQ(rating(p1), 1500);
    // Plays one whole game between p1 and p2 under the given id. The start is checked with EXPECT
    // because ASSERT needs a function returning void, and this one returns the finish answer.
    auto play = [&](const std::string& id, const json& finish) {
        EXPECT_EQ(b.internal("game/start",
                             {{"game_id", id}, {"room_id", "r"}, {"stake", 10}, {"players", {p1.id, p2.id}}})["status"],
                  "OK");
        json body = finish;
        body["game_id"] = id;
        return b.internal("game/finish", body);
    };

    auto won = play("G-r1", {{"result", "win"}, {"winner", p1.id}});
    ASSERT_EQ(won["status"], "OK") << won.dump();
    // Both start at 1500, so the changes mirror each other: 1500 + 162 = 1662 and 1500 - 162 =
    // 1338. The entries follow the order of the players in the start.
    const json expected = json::array(
        {{{"id", p1.id}, {"rating", 1662}, {"change", 162}}, {{"id", p2.id}, {"rating", 1338}, {"change", -162}}});
    EXPECT_EQ(won["data"]["ratings"], expected);
    // Sent again: the same answer, from what was stored, and no second change.
    auto again = b.internal("game/finish", {{"game_id", "G-r1"}, {"result", "win"}, {"winner", p1.id}});
    EXPECT_EQ(again["data"]["ratings"], expected);
    EXPECT_EQ(rating(p1), 1662);
    EXPECT_EQ(rating(p2), 1338);

    auto drawn = play("G-r2", {{"result", "draw"}});
    ASSERT_EQ(drawn["data"]["ratings"].size(), 2u);
    const json& d1 = drawn["data"]["ratings"][0];
    EXPECT_LT(d1["change"], 0); // the stronger player loses a little to a draw
    EXPECT_EQ(d1["rating"], rating(p1));
    // The change is counted from the rating just before this game, so taking it off the new rating
    // must give the 1662 left by the win.
    EXPECT_EQ(d1["rating"].get<int>() - d1["change"].get<int>(), 1662);

    const json before = rating(p2);
    auto abandoned = play("G-r3", {{"result", "abandoned"}});
    EXPECT_EQ(abandoned["data"]["ratings"], json::array());
    EXPECT_EQ(rating(p2), before);
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

// The arena repeats a start whose answer it lost, with the same game id: the repeat is answered with the first
// one's record and holds nothing more, whatever order the players come in; a repeat after the game was settled
// says so (its record is no longer running), so the arena does not play it.
TEST_F(ArenaApi, ARepeatedStartIsAnsweredAsTheFirstAndHoldsTheStakesOnce) {
    auto p1 = b.registerUser("9000000095", "pw", "Asha");
    auto p2 = b.registerUser("9000000096", "pw", "Rook");
    b.deposit(p1, 100);
    // Exactly one stake: a repeat that charged again would find nothing left to take from p2.
    b.deposit(p2, 30);
    json start = {{"game_id", "arena-1-7"}, {"room_id", "ACDEFG"}, {"stake", 30}, {"players", {p1.id, p2.id}}};
    auto first = b.internal("game/start", start);
    ASSERT_EQ(first["status"], "OK") << first.dump();
    EXPECT_EQ(first["data"]["status"], "running");
    json reversed = start;
    reversed["players"] = {p2.id, p1.id};
    // The plain start comes once more after the reversed one, to show that the other player order
    // did not alter the stored record.
    for (const json& repeat : {start, reversed, start}) {
        auto again = b.internal("game/start", repeat);
        EXPECT_EQ(again["status"], "OK");
        EXPECT_EQ(again["data"], first["data"]);
    }
    EXPECT_EQ(b.userInfo(p1)["deposit_coin"], 70);
    EXPECT_EQ(b.userInfo(p2)["deposit_coin"], 0) << "p2 could pay once, not twice";
    json otherRoom = start;
    otherRoom["room_id"] = "QRTUVW";
    EXPECT_EQ(b.internal("game/start", otherRoom)["status"], "NOT_OK") << "one id, one game";

    ASSERT_EQ(b.internal("game/finish", {{"game_id", "arena-1-7"}, {"result", "abandoned"}})["status"], "OK");
    // The outer status is still OK for a settled game, so a caller must read the status inside
    // data to learn that there is nothing to play.
    auto late = b.internal("game/start", start);
    EXPECT_EQ(late["status"], "OK");
    EXPECT_EQ(late["data"]["status"], "abandoned");
    EXPECT_EQ(b.userInfo(p1)["deposit_coin"], 100) << "returned once, not taken again";
    EXPECT_EQ(b.userInfo(p2)["deposit_coin"], 30);
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

// A room host found dead: every running game of that node ends as abandoned in one call (or a few), the
// stakes back once; the games of other nodes, and a game already settled, stay as they are.
TEST_F(ArenaApi, TheRunningGamesOfADeadNodeAreAbandonedByTheirIdsPrefix) {
    auto p1 = b.registerUser("9000000097", "pw", "Asha");
    auto p2 = b.registerUser("9000000098", "pw", "Rook");
    b.deposit(p1, 100);
    b.deposit(p2, 100);
    // A failed ASSERT in here leaves only this lambda, not the test, which would go on with the
    // next id.
    auto start = [&](const std::string& id) {
        ASSERT_EQ(b.internal("game/start",
                             {{"game_id", id}, {"room_id", "r"}, {"stake", 10}, {"players", {p1.id, p2.id}}})["status"],
                  "OK");
    };
    // Three ids belong to node h1. The others are near misses: h10 shares the letters but not the
    // colon, hx would fit a one-character wildcard, and h1-d4-1 has a dash where the colon should
    // be.
    for (const char* id : {"h1:a7-1", "h1:a7-2", "h1:0c-1", "h10:b2-1", "hx:c3-1", "h1-d4-1"}) start(id);
    ASSERT_EQ(b.internal("game/finish", {{"game_id", "h1:a7-2"}, {"result", "win"}, {"winner", p1.id}})["status"],
              "OK");
    // Six stakes of 10 are gone from the 100. The win at h1:a7-2 does not show here because prizes
    // are paid into coin.
    EXPECT_EQ(b.userInfo(p1)["deposit_coin"], 40);

    // A prefix must be a node name closed by its colon. An empty one would begin every id, and a
    // bare h1 would also reach h10.
    for (const char* bad : {"", "h1", ":", "h 1:", "h1%:"})
        EXPECT_EQ(b.internal("games/abandon", {{"prefix", bad}})["status"], "NOT_OK") << bad;
    // Asked while h1 and hx still have games running: read as a wildcard, it would have ended
    // three of them instead of none.
    auto none = b.internal("games/abandon", {{"prefix", "h_:"}});
    EXPECT_EQ(none["data"]["abandoned"], 0) << "no pattern: '_' is itself";

    auto gone = b.internal("games/abandon", {{"prefix", "h1:"}});
    ASSERT_EQ(gone["status"], "OK") << gone.dump();
    // h1:a7-1 and h1:0c-1. The settled h1:a7-2 is passed over, so p2, who lost it, gets back 20
    // and not 30: 40 + 20 = 60.
    EXPECT_EQ(gone["data"]["abandoned"], 2);
    EXPECT_EQ(gone["data"]["more"], false);
    EXPECT_EQ(b.internal("games/abandon", {{"prefix", "h1:"}})["data"]["abandoned"], 0) << "repeated: nothing more";
    EXPECT_EQ(b.userInfo(p2)["deposit_coin"], 60) << "h1's two running stakes back; h10, hx, h1- still held";
    auto history = b.action("GAME_HISTORY", {{"user_id", uid(p1)}}, p1.token)["data"];
    // The won game and the two abandoned ones; the three still running are not listed.
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(b.internal("game/finish", {{"game_id", "h10:b2-1"}, {"result", "draw"}})["status"], "OK")
        << "another node's game plays on";
    // Runs with the games of hx and h1- still open, so the ledger must pass while stakes are held.
    EXPECT_EQ(b.command({"ledger", "--data", b.dataDir().string()}), 0);
}

} // namespace
