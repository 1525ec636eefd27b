// The player's own profile from the lobby's picture: the record shown, a new name and avatar saved and
// brought to the lobby by the refresh, names refused before they go, the backend's refusals, and a
// record that does not come.
#include "LobbyBackendFixture.h"
#include "lobby/ProfilePanel.h"
#include "platform/ui/Button.h"
#include "platform/ui/InputField.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

const std::string kProfile = "Canvas/ProfilePanel";
// Built from kProfile, so it must stay below it: globals of one source file are initialised from
// top to bottom.
const std::string kCard = kProfile + "/Card";

// The data of a PROFILE reply. The games add up (31 + 22 + 4 = 57) and all the figures differ, so
// a value under the wrong label is noticed. The panel accepts user_id 42; with another id the
// record is turned down.
json record(const std::string& name = "Asha", const std::string& avatar = "Avatar (3)") {
    return {{"user_id", 42}, {"name", name}, {"avatar", avatar}, {"rating", 1612},      {"games", 57},
            {"wins", 31},    {"losses", 22}, {"draws", 4},       {"longest_streak", 6}, {"coins_won", 2450}};
}

// The refresh reply that brings the user record to the lobby.
std::string userInfo(const std::string& name, const std::string& avatar) {
    // Many of the numbers are sent as strings here ("0", "100", "7070"), and the refresh has to
    // read them in that form.
    json data = json::parse(R"J({"FORCE_UPDATE":"0",
        "game_constrains":{"game_running":1,"ads_on":"0","what_app":0,"welcome_message":"","youtube_link":"",
                           "app_url":"","stop_reason":"","minimum_coin_limit":"100","app_version":"1.0"},
        "KEY":"room-key","IP_ADDRESS":"127.0.0.1","PORT":"7070","feature":{"YOUTUBE":0},"NOTICE":"0",
        "NOTICE_TEXT":"","ads":{"status":"0","ad":[]}})J");
    // The refresh expects a list of users, here with one entry, whose id is the same 42 as in
    // record().
    data["user"] = json::array({{{"id", "42"},
                                 {"token", "t0ken"},
                                 {"name", name},
                                 {"image", avatar},
                                 {"mobile", "9000000001"},
                                 {"coin", "500"},
                                 {"deposit_coin", "0"},
                                 {"r_code", "AB12"},
                                 {"email", ""}}});
    return LobbyBackendFixture::ok(data);
}

struct Profile : LobbyBackendFixture {
    lobby::ProfilePanel& panel() { return *app.object(kProfile).getComponent<lobby::ProfilePanel>(); }
    void open() { app.tap("Canvas/TopBar/Avatar"); }
    std::string stat(const std::string& name) { return app.text(kCard + "/" + name + "/Value"); }
    // Gives an empty string while the message is hidden, so a check for a text also proves that it
    // is visible.
    std::string message() { return app.shown(kCard + "/Message") ? app.text(kCard + "/Message") : ""; }
    std::string typedName() { return app.object(kCard + "/Name").getComponent<ui::InputField>()->text(); }
    // Judged by the Save button, which is disabled while a request is out.
    bool saving() { return !app.object(kCard + "/Save").getComponent<ui::Button>()->interactable; }
    // Tells only that the loading icon has gone, not that a record arrived; tests that care look
    // at the figures or the Problem box as well.
    bool loaded() {
        return settle([&] { return !app.shown(kCard + "/Loading"); });
    }
};

TEST_F(Profile, TheRecordShowsAndANewNameAndAvatarAreSavedAndReachTheLobby) {
    // Answers are set before open(), because opening the panel sends the request.
    server.answer("PROFILE", ok(record()));
    server.answer("UPDATE_PROFILE",
                  ok({{"name", "Asha K"}, {"avatar", "Avatar (12)"}}, "Your profile has been saved."));
    open();
    ASSERT_TRUE(app.shown(kProfile));
    EXPECT_EQ(typedName(), "Asha") << "what the app knows shows at once";
    ASSERT_TRUE(loaded());
    const std::pair<const char*, const char*> figures[] = {{"Rating", "1612"},  {"Games", "57"}, {"Wins", "31"},
                                                           {"Losses", "22"},    {"Draws", "4"},  {"LongestStreak", "6"},
                                                           {"CoinsWon", "2450"}};
    for (const auto& [name, value] : figures) EXPECT_EQ(stat(name), value) << name;
    EXPECT_EQ(app.sprite(kCard + "/Avatar"), "Avatar/Avatar (3)");
    app.screenshot("profile-own.png");

    app.tap(kCard + "/Avatar");
    app.engine.frame(0); // the chooser lays out its avatars
    ASSERT_TRUE(app.shown(kProfile + "/AvatarPage"));
    // Sent as a key command through the harness, so it takes the route of a real key press and
    // must reach the chooser, not the panel beneath.
    app.send({{"cmd", "key"}, {"key", "escape"}});
    EXPECT_FALSE(app.shown(kProfile + "/AvatarPage")) << "the back key closes the chooser first";
    EXPECT_TRUE(app.shown(kProfile));
    app.tap(kCard + "/Avatar");
    app.tap(kProfile + "/AvatarPage/Card/Avatars/Avatar (12)");
    EXPECT_FALSE(app.shown(kProfile + "/AvatarPage"));
    // The choice shows on the card before anything is saved; the lobby's own picture follows only
    // with the refresh.
    EXPECT_EQ(app.sprite(kCard + "/Avatar"), "Avatar/Avatar (12)");
    app.type(kCard + "/Name", "  Asha K ");

    // The refresh the save brings goes to the backend this time, and its record reaches the lobby.
    app.recordRefreshes = false;
    // Must be ready before Save is tapped, because a successful save asks for the refresh without
    // any further input.
    server.answer("USER_INFO", userInfo("Asha K", "Avatar (12)"));
    app.tap(kCard + "/Save");
    EXPECT_TRUE(saving());
    // Waits for the end of the chain: the save's reply starts the refresh, and the refresh's reply
    // renames the top bar. By then the save is over, so the message and the button can be checked
    // without another wait.
    ASSERT_TRUE(settle([&] { return app.text("Canvas/TopBar/Name") == "Asha K"; }));
    const auto sent = server.forms("UPDATE_PROFILE");
    // An ASSERT, since sent[0] is read next.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(WalletServer::field(sent[0], "name"), "Asha K") << "the spaces around it go";
    EXPECT_EQ(WalletServer::field(sent[0], "avatar"), "Avatar (12)");
    EXPECT_EQ(message(), "Your profile has been saved.");
    EXPECT_FALSE(saving());
    EXPECT_EQ(app.sprite("Canvas/TopBar/Avatar"), "Avatar/Avatar (12)");
    app.screenshot("profile-saved.png");

    // What was saved is now what the panel compares with, so a second tap finds no change and
    // sends nothing.
    app.tap(kCard + "/Save");
    EXPECT_EQ(message(), "Nothing to save: change your name or avatar first.");
    EXPECT_EQ(server.count("UPDATE_PROFILE"), 1u);
}

TEST_F(Profile, NamesTheBackendWouldRefuseAreToldBeforeTheyGoAndItsOwnRefusalIsShown) {
    server.answer("PROFILE", ok(record()));
    open();
    ASSERT_TRUE(loaded());
    // Spaces are trimmed before the length is checked, so the name made of blanks counts as too
    // short, not as a wrong character.
    const std::pair<std::string, std::string> refused[] = {
        {"A", "Names have at least 2 characters."},
        {"   ", "Names have at least 2 characters."},
        {"Asha<script>", "Names may hold letters, digits, spaces and . _ - only."},
        {"Asha;DROP", "Names may hold letters, digits, spaces and . _ - only."},
    };
    for (const auto& [name, why] : refused) {
        app.type(kCard + "/Name", name);
        app.tap(kCard + "/Save");
        EXPECT_EQ(message(), why) << name;
    }
    app.type(kCard + "/Name", std::string(30, 'x'));
    EXPECT_EQ(typedName().size(), 20u) << "the field holds the longest name and no more";
    EXPECT_EQ(server.count("UPDATE_PROFILE"), 0u);

    // Two replies for two taps: the first brings its own reason, which is shown as it is; the
    // second makes the panel use its own wording.
    server.answer("UPDATE_PROFILE",
                  {{200, notOk("That name is taken.")}, {200, R"({"status":"LIMITED","message":""})"}});
    // Opening the lobby has already asked for a refresh, so the count is compared with this value
    // and not with zero.
    const int refreshes = app.refreshes;
    // Uses digits and each of the permitted signs . _ and -, so it passes the panel's check and
    // reaches the backend.
    app.type(kCard + "/Name", "Ravi_2.0-x");
    app.tap(kCard + "/Save");
    ASSERT_TRUE(settle([&] { return !saving(); }));
    EXPECT_EQ(message(), "That name is taken.");
    // The same name can be sent again: a refused save does not count as saved, or this tap would
    // be answered with "Nothing to save".
    app.tap(kCard + "/Save");
    ASSERT_TRUE(settle([&] { return !saving(); }));
    EXPECT_EQ(message(), "Your profile could not be saved. Check your connection and try again.");
    EXPECT_EQ(app.refreshes, refreshes) << "nothing saved, nothing to refresh";
    EXPECT_EQ(app.text("Canvas/TopBar/Name"), "Asha");
    app.screenshot("profile-refused.png");
}

TEST_F(Profile, ARecordThatDoesNotComeSaysSoAndRetries) {
    json someoneElse = record();
    someoneElse["user_id"] = 7;
    json unreadable = record();
    unreadable["wins"] = "many";
    // One reply for each request, in this order: a list instead of an object, another user's
    // record, a figure that is no number, silence, and finally a good record.
    server.answer("PROFILE", {{200, ok(json::array())},
                              {200, ok(someoneElse)},
                              {200, ok(unreadable)},
                              WalletServer::never(),
                              {200, ok(record())}});
    open();
    const std::string problem = kCard + "/Problem";
    // open() gets the first reply and the first two retries get the next two. The retry in the
    // last round sends the fourth request, the one that is never answered.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(settle([&] { return app.shown(problem); })) << i;
        EXPECT_EQ(app.text(problem + "/Text"), "Your profile could not be loaded.");
        // In the third round every field but one is valid, yet none is shown: a record is taken
        // whole or not at all.
        EXPECT_EQ(stat("Wins"), "-") << "nothing half shown";
        app.tap(problem + "/Retry");
    }
    // The clock is moved only once the fourth request has reached the server, so the time that
    // passes is spent waiting for its answer.
    ASSERT_TRUE(settleRequests("PROFILE", 4));
    app.engine.advance(lobby::ProfilePanel::kPatienceSeconds + 0.1);
    EXPECT_EQ(app.text(problem + "/Text"), "The server did not answer.");
    app.tap(problem + "/Retry");
    ASSERT_TRUE(loaded());
    EXPECT_FALSE(app.shown(problem));
    EXPECT_EQ(stat("Wins"), "31");
}

} // namespace
} // namespace talvine::testing
