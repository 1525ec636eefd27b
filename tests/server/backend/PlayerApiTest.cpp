// The player actions over real HTTP: profiles, a new name and picture, the leaderboards and reports,
// with what a hostile client may send.
#include <gtest/gtest.h>

#include "BackendFixture.h"
#include "BackendProcess.h"

using nlohmann::json;
using talvine::test::BackendProcess;
using talvine::test::uid;
using Account = BackendProcess::Account;

namespace {

// Exercises the player actions against a service that each test gets for itself, so ratings,
// boards and report counts start empty. act() sends an action as a given account, play() runs a
// whole game through the internal start and finish calls, and reports() reads the same store
// through the command line. Profiles and leaderboards are thus checked against results the service
// worked out itself. Players need a deposit before play(), because each game has a stake of 10.
class PlayerApi : public ::testing::Test {
protected:
    // Two reports an hour per reporter, so the limit shows in a few requests.
    BackendProcess b{json{{"rate", {{"reports_per_hour", 2}}}}};

    json act(const std::string& tag, const Account& a, std::vector<std::pair<std::string, std::string>> fields = {}) {
        // The user id goes in front of a copy of the list, so callers name just the extra fields.
        // Tests that need a wrong or missing id call b.action directly.
        fields.insert(fields.begin(), {"user_id", uid(a)});
        return b.action(tag, fields, a.token);
    }
    // A game of stake 10 that `winner` wins (no winner: a draw).
    void play(const Account& p1, const Account& p2, const Account* winner) {
        // The counter gives each game in a test its own id, and the room id is derived from it:
        // G-1 and room-G-1, then G-2 and so on.
        const std::string id = "G-" + std::to_string(++games_);
        // A fatal failure here returns from play() alone; the calling test goes on and fails at
        // its own checks.
        ASSERT_EQ(
            b.internal(
                "game/start",
                {{"game_id", id}, {"room_id", "room-" + id}, {"stake", 10}, {"players", {p1.id, p2.id}}})["status"],
            "OK");
        json finish = {{"game_id", id}, {"result", winner ? "win" : "draw"}};
        // The winner field is sent for a win and left out for a draw.
        if (winner) finish["winner"] = winner->id;
        ASSERT_EQ(b.internal("game/finish", finish)["status"], "OK");
    }
    // The operator's reports command on this service's store.
    int reports(std::vector<std::string> args, std::string* out = nullptr) {
        // Goes in right after the command name, so {"reports", "--status", "open"} runs as reports
        // --data <dir> --status open. The list must therefore not be empty.
        args.insert(args.begin() + 1, {"--data", b.dataDir().string()});
        return b.command(args, out);
    }
    int games_ = 0;
};

TEST_F(PlayerApi, ProfilesShowTheRecordAndOthersSeeOnlyItsPublicPart) {
    auto a = b.registerUser("9100000001", "pw", "Asha");
    auto c = b.registerUser("9100000002", "pw", "Rook");
    // 100 coins cover the four stakes of 10 even for a player who wins nothing.
    b.deposit(a, 100);
    b.deposit(c, 100);
    play(a, c, &a);
    play(a, c, &a);
    play(a, c, nullptr);
    play(a, c, &c);

    auto own = act("PROFILE", a);
    ASSERT_EQ(own["status"], "OK") << own.dump();
    const json& p = own["data"];
    EXPECT_EQ(p["user_id"], a.id);
    EXPECT_EQ(p["name"], "Asha");
    EXPECT_EQ(p["avatar"], "Avatar (6)");
    EXPECT_EQ(p["games"], 4);
    EXPECT_EQ(p["wins"], 2);
    EXPECT_EQ(p["losses"], 1);
    EXPECT_EQ(p["draws"], 1);
    // The two wins in a row count; the draw in the third game ends the streak and the loss does
    // not start another.
    EXPECT_EQ(p["longest_streak"], 2);
    EXPECT_EQ(p["coins_won"], 36); // two pots of 20 less 10 %
    EXPECT_TRUE(p["rating"].is_number_integer());
    // The internal token lookup must give the same rating as the profile, or the two would judge a
    // player differently.
    EXPECT_EQ(p["rating"], b.internal("token", {{"token", a.token}})["data"]["rating"]);

    auto seen = act("PLAYER_PROFILE", c, {{"player_id", uid(a)}});
    ASSERT_EQ(seen["status"], "OK") << seen.dump();
    // An exact comparison of the object: wins, losses, draws, streak and coins won must not show
    // up for another player.
    EXPECT_EQ(
        seen["data"],
        (json{{"user_id", a.id}, {"name", "Asha"}, {"avatar", "Avatar (6)"}, {"rating", p["rating"]}, {"games", 4}}));
    auto fresh = b.registerUser("9100000003", "pw", "New");
    // Someone without a game has the starting rating of 1500 and not an empty or zero one.
    EXPECT_EQ(act("PROFILE", fresh)["data"]["rating"], 1500);
    EXPECT_EQ(act("PROFILE", fresh)["data"]["games"], 0);

    // 999999 is a proper number that belongs to nobody; the rest are no valid ids. Both kinds must
    // be refused with a message and not with a crash or an empty profile.
    for (const char* unknown : {"999999", "0", "-1", "abc", "", "1e3"}) {
        auto r = act("PLAYER_PROFILE", c, {{"player_id", unknown}});
        EXPECT_EQ(r["status"], "NOT_OK") << unknown;
        EXPECT_FALSE(r["message"].get<std::string>().empty());
    }
    // Only the token's own user; no token at all logs out.
    EXPECT_EQ(b.action("PROFILE", {{"user_id", uid(c)}}, a.token)["status"], "NOT_OK");
    // A valid token does not stand in for a missing user_id, which is an ordinary refusal. Without
    // the token the status differs, as the next check shows.
    EXPECT_EQ(b.action("PROFILE", {}, a.token)["status"], "NOT_OK");
    EXPECT_EQ(b.action("PROFILE", {{"user_id", uid(a)}})["status"], "NOT_VALID");
}

TEST_F(PlayerApi, ANewNameAndPictureAreCheckedAndWhatTheArenaSeesFromThenOn) {
    auto a = b.registerUser("9100000011", "pw", "Asha");
    struct Case {
        const char* name;
        const char* avatar;
        bool saved;
    };
    // Each refused row spoils one field and keeps the other valid, so there is one reason for its
    // refusal. The saved rows come first, which lets the check after the loop see whether a
    // refused one wrote anything.
    const Case cases[] = {
        {"  Asha K.  ", "Avatar (49)", true},                            // trimmed
        {"Zo\u00eb \u0930\u093e\u0939\u0941\u0932", "Avatar (3)", true}, // letters of any script
        {"x_y-z 9", "Avatar (1)", true},
        {"A", "Avatar (2)", false},
        {"ABCDEFGHIJKLMNOPQRSTU", "Avatar (2)", false}, // 21 characters
        {"Asha<b>", "Avatar (2)", false},
        {"\u202eAsha", "Avatar (2)", false}, // a mark that turns the text around it
        {"Asha\xff", "Avatar (2)", false},   // not UTF-8
        {"Asha\tK", "Avatar (2)", false},
        {"Asha", "Avatar (50)", false},
        {"Asha", "Avatar (0)", false},
        {"Asha", "Avatar (06)", false},
        {"Asha", "../images/logo", false},
        {"Asha", "", false},
    };
    for (const auto& c : cases) {
        auto r = act("UPDATE_PROFILE", a, {{"name", c.name}, {"avatar", c.avatar}});
        EXPECT_EQ(r["status"], c.saved ? "OK" : "NOT_OK") << c.name << " " << c.avatar << " " << r.dump();
        EXPECT_FALSE(r["message"].get<std::string>().empty());
    }
    auto last = act("PROFILE", a)["data"];
    // The third row was the last one saved. Had any of the refused rows stored even one of its
    // fields, the name or the picture would differ here.
    EXPECT_EQ(last["name"], "x_y-z 9");
    EXPECT_EQ(last["avatar"], "Avatar (1)");
    auto saved = act("UPDATE_PROFILE", a, {{"name", " Asha K. "}, {"avatar", "Avatar (49)"}});
    EXPECT_EQ(saved["message"], "Your profile has been saved.");
    // The answer carries the trimmed name, so a client can show what was stored and not what was
    // typed.
    EXPECT_EQ(saved["data"], (json{{"name", "Asha K."}, {"avatar", "Avatar (49)"}}));
    auto who = b.internal("token", {{"token", a.token}})["data"];
    EXPECT_EQ(who["name"], "Asha K.");
    // The same picture is called "image" in the token lookup and in the user info, but "avatar" in
    // the profile.
    EXPECT_EQ(who["image"], "Avatar (49)");
    EXPECT_EQ(b.userInfo(a)["image"], "Avatar (49)");
}

TEST_F(PlayerApi, LeaderboardsRankByRatingAndByTheWeeksWinnings) {
    auto a = b.registerUser("9100000021", "pw", "Asha");
    auto c = b.registerUser("9100000022", "pw", "Rook");
    auto d = b.registerUser("9100000023", "pw", "Dana");
    auto idle = b.registerUser("9100000024", "pw", "Idle");
    // The idle player gets no deposit and plays no game, to show later what the board says to
    // someone who is not on it.
    for (const auto* x : {&a, &c, &d}) b.deposit(*x, 100);
    play(a, c, &a);
    play(a, d, &a);
    play(c, d, nullptr);

    auto rating = act("LEADERBOARD", a, {{"board", "rating"}, {"page", "0"}});
    ASSERT_EQ(rating["status"], "OK") << rating.dump();
    const json& r = rating["data"];
    EXPECT_EQ(r["board"], "rating");
    EXPECT_EQ(r["page"], 0);
    EXPECT_EQ(r["pages"], 1);
    // Four accounts exist, but only the three who played are listed.
    ASSERT_EQ(r["rows"].size(), 3u);
    EXPECT_EQ(r["rows"][0]["place"], 1);
    EXPECT_EQ(r["rows"][0]["user_id"], a.id);
    EXPECT_EQ(r["rows"][0]["name"], "Asha");
    EXPECT_EQ(r["rows"][0]["avatar"], "Avatar (6)");
    EXPECT_EQ(r["rows"][0]["value"], act("PROFILE", a)["data"]["rating"]);
    // The order of the two who drew is left open; the test asks only that the values do not rise
    // down the board.
    EXPECT_GE(r["rows"][1]["value"], r["rows"][2]["value"]);
    // The caller's own standing comes apart from the rows, so it is there whichever page was asked
    // for.
    EXPECT_EQ(r["own"], (json{{"place", 1}, {"value", r["rows"][0]["value"]}}));
    // Who played no rated game is not on the board.
    EXPECT_EQ(act("LEADERBOARD", idle, {{"board", "rating"}, {"page", "0"}})["data"]["own"],
              (json{{"place", 0}, {"value", 0}}));

    auto week = act("LEADERBOARD", c, {{"board", "week"}, {"page", "0"}})["data"];
    // The draw between the other two counts as no winnings for either, so neither has a row.
    ASSERT_EQ(week["rows"].size(), 1u); // only a won anything this week
    EXPECT_EQ(week["rows"][0]["user_id"], a.id);
    // Two games won, each a pot of 20 less 2, make 36.
    EXPECT_EQ(week["rows"][0]["value"], 36);
    EXPECT_EQ(week["own"], (json{{"place", 0}, {"value", 0}}));

    // A page past the last is empty; a page outside the fifty, or not a number, is refused.
    auto beyond = act("LEADERBOARD", a, {{"board", "rating"}, {"page", "49"}})["data"];
    // Pages count from 0, so 49 is the last one allowed. It is empty here, while the page count
    // still says 1.
    EXPECT_EQ(beyond["rows"], json::array());
    EXPECT_EQ(beyond["pages"], 1);
    // The last value does not fit into 64 bits; it must be refused and not wrap round to some
    // valid page.
    for (const char* page : {"50", "-1", "x", "1.5", "99999999999999999999"}) {
        auto bad = act("LEADERBOARD", a, {{"board", "rating"}, {"page", page}});
        EXPECT_EQ(bad["status"], "NOT_OK") << page;
        EXPECT_FALSE(bad["message"].get<std::string>().empty());
    }
    // A board name the service does not know is refused, not replaced by a default board.
    EXPECT_EQ(act("LEADERBOARD", a, {{"board", "coins"}, {"page", "0"}})["status"], "NOT_OK");
}

TEST_F(PlayerApi, AReportIsStoredOncePerRoomAndHostileOnesAreRefused) {
    auto a = b.registerUser("9100000031", "pw", "Asha");
    auto c = b.registerUser("9100000032", "pw", "Rook");
    auto d = b.registerUser("9100000033", "pw", "Dana");
    // A line may name its speaker by name or by numeric id, so the sample has one of each.
    const std::string chat =
        json::array({{{"player", "Rook"}, {"text", "you are bad"}}, {{"player", a.id}, {"text", "gg"}}}).dump();
    auto fileReport = [&](const Account& from, const Account& about, const std::string& room, const std::string& lines,
                          const std::string& reason = "abuse") {
        return act("REPORT_PLAYER", from,
                   {{"player_id", uid(about)}, {"room_id", room}, {"reason", reason}, {"chat", lines}});
    };
    auto first = fileReport(a, c, "room-1", chat);
    ASSERT_EQ(first["status"], "OK") << first.dump();
    EXPECT_EQ(first["message"], "Thank you. Your report has been received and will be reviewed.");
    // The reason differs from the first report, yet the room and both players are the same, so it
    // counts as a repeat. The listing below still shows "abuse".
    EXPECT_EQ(fileReport(a, c, "room-1", chat, "cheating")["status"], "OK"); // repeated: thanked, not stored again
    EXPECT_EQ(fileReport(d, c, "room-1", chat)["status"], "OK");             // another reporter's is their own

    std::string bigLine(201, 'x');
    json tooMany = json::array();
    // 51 well-formed lines, so the refusal can only be about their number. The line of 201
    // characters and the room id of 129 below test length in the same way.
    for (int i = 0; i < 51; ++i) tooMany.push_back({{"player", "Rook"}, {"text", "spam"}});
    // Each pair spoils either the room or the chat and leaves the other valid. The chats fail by
    // size, by not being JSON, by being an object instead of an array, by lacking a text and by a
    // player of the wrong type.
    const std::pair<std::string, std::string> refused[] = {
        {"room-2", tooMany.dump()},
        {"room-2", json::array({{{"player", "Rook"}, {"text", bigLine}}}).dump()},
        {"room-2", "not json"},
        {"room-2", R"({"player":"Rook","text":"hi"})"},
        {"room-2", R"([{"player":"Rook"}])"},
        {"room-2", R"([{"player":["x"],"text":"hi"}])"},
        {"", chat},
        {std::string(129, 'r'), chat},
    };
    for (const auto& [room, lines] : refused) {
        auto r = fileReport(a, c, room, lines);
        EXPECT_EQ(r["status"], "NOT_OK") << room.substr(0, 10) << " " << lines.substr(0, 40);
        EXPECT_FALSE(r["message"].get<std::string>().empty());
    }
    EXPECT_EQ(fileReport(a, c, "room-2", chat, "spite")["status"], "NOT_OK");
    // Nobody can report themselves.
    EXPECT_EQ(fileReport(a, a, "room-2", chat)["status"], "NOT_OK");
    EXPECT_EQ(act("REPORT_PLAYER", a,
                  {{"player_id", "999999"}, {"room_id", "r"}, {"reason", "other"}, {"chat", "[]"}})["status"],
              "NOT_OK");
    // Two reports an hour: the third is refused with the reason.
    EXPECT_EQ(fileReport(a, d, "room-3", "[]", "other")["status"], "OK");
    // Of all the reports from this account only room-1 and room-3 count towards the limit of two.
    // The repeat and the refused ones used up nothing, or room-3 would have been turned down
    // already.
    auto limited = fileReport(a, d, "room-4", "[]", "other");
    EXPECT_EQ(limited["status"], "NOT_OK");
    // Checks one word only, so the message can be reworded as long as it still names the period.
    EXPECT_NE(limited["message"].get<std::string>().find("hour"), std::string::npos);

    std::string listed;
    ASSERT_EQ(reports({"reports", "--status", "open"}, &listed), 0);
    std::vector<json> lines;
    // The command prints one JSON object per line. Each step parses up to the next newline and
    // goes on behind it; text after the last newline would be ignored.
    for (std::size_t at = 0, end; (end = listed.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(json::parse(listed.substr(at, end - at)));
    // Two from the first reporter, for room-1 and room-3, and one from the other. Fatal on
    // failure, because the lines are read by index next.
    ASSERT_EQ(lines.size(), 3u) << listed;
    // The listing runs from the oldest report to the newest.
    EXPECT_EQ(lines[0]["reporter"], a.id);
    EXPECT_EQ(lines[0]["reported"], c.id);
    EXPECT_EQ(lines[0]["room_id"], "room-1");
    EXPECT_EQ(lines[0]["reason"], "abuse");
    EXPECT_EQ(lines[0]["status"], "open");
    // The id was sent as a number and comes back as a string, so stored chat lines always have a
    // text as player.
    EXPECT_EQ(lines[0]["chat"][1], (json{{"player", std::to_string(a.id)}, {"text", "gg"}}));
    EXPECT_EQ(lines[1]["reporter"], d.id);

    const std::string id = std::to_string(lines[0]["id"].get<std::int64_t>());
    EXPECT_EQ(reports({"reports", "--resolve", id}), 0);
    EXPECT_EQ(reports({"reports", "--resolve", id}), 1); // no longer open
    ASSERT_EQ(reports({"reports", "--status", "open"}, &listed), 0);
    // Only the resolved report has left the open list; the other two are untouched.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2);
    ASSERT_EQ(reports({"reports"}, &listed), 0);
    // Without a status the command lists the resolved report too, so resolving keeps the record.
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 3);
    // An unknown status must fail and not pass for an empty list.
    EXPECT_NE(reports({"reports", "--status", "maybe"}), 0);
}

} // namespace
