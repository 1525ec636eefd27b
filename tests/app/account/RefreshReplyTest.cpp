// Reading the refresh reply: required and optional members, versions, routing; the registration
// record's exact text.
#include "AppHarness.h"
#include "account/Register.h"
#include "platform/ui/InputField.h"

namespace talvine::testing {
namespace {

using nlohmann::json;

// Feeds refresh replies straight into GameManager::ServerRequest, without a server, and checks the
// state, the stored preferences, the scene and the announcement that follow. validReply is the
// accepted baseline, with numbers given both as text and as JSON numbers; the routing test alters
// a new copy of it for each case. The fixture seeds an old login before each of these replies, so
// that a refresh, a log-out and no change at all can be told apart. The last test uses the same
// app to compare the registration record character by character.
json validReply() {
    return json::parse(R"J({"status":"OK","message":"","data":{
        "FORCE_UPDATE":"0",
        "game_constrains":{"game_running":1,"ads_on":"1","what_app":0,"welcome_message":"Hi","youtube_link":"https://v.example/x",
                           "app_url":"https://store.example/t","stop_reason":"","minimum_coin_limit":"100","app_version":"1.5"},
        "user":[{"id":"42","token":"fresh-token","name":"Asha","image":"Avatar (9)","mobile":"9000000001","coin":"12",
                 "deposit_coin":30,"r_code":"AB12","email":"a@example.org"}],
        "KEY":"room-key","IP_ADDRESS":"127.0.0.1","PORT":"7070","Text_MSG":{"WITHDRAW_COIN":"w"},"feature":{"YOUTUBE":1},
        "Game_Price":{"ONLINE":[]},"ReferralText":"Invite","NOTICE":"1","NOTICE_TEXT":"Big match today",
        "ads":{"status":"1","ad":[{"image":"http://127.0.0.1/a.png","link":"https://x.example"}]}}})J");
}

struct RefreshReply : ::testing::Test {
    std::unique_ptr<AppHarness> app;
    int refreshes = 0;
    engine::Scoped countRefreshes;
    void SetUp() override {
        app = std::make_unique<AppHarness>("", "k3y", AppHarness::scratch("refresh"));
        settings::Settings s = settings::Settings::current();
        // Equals app_version in validReply, so the unaltered reply asks for no update. The
        // registration test also finds this value in its gameVersion member.
        s.appVersion = "1.5";
        settings::Settings::setCurrent(s);
        app->recordUsage = true;
        app->launch("Showcase");
        app->engine.advance(0.01);
        // Only a successful verification with exactly this message adds one; a failure or another
        // message adds zero. The count therefore shows whether the reply got as far as sending the
        // player on.
        countRefreshes =
            core::BoardDelegate::onUserVerificationDone.scoped(core::BoardDelegate::UserVerificationDone::function(
                this, "count", [this](std::string m, bool ok) { refreshes += ok && m == "Move To Lobby"; }));
    }
    void TearDown() override {
        // The handler captures the fixture and hangs on a static delegate, so it is taken off
        // before the app is torn down.
        countRefreshes.release();
        app.reset();
    }
    // Token "old-token" and ID 5 match neither outcome: an accepted reply turns them into
    // "fresh-token" and 42, a log-out into an empty token and -1. The frames after the call let
    // the effects that are not immediate take place.
    void receive(const json& reply) {
        app->prefs().setString("TOKEN", "old-token");
        app->user().ID = 5;
        app->gm().ServerRequest(true, reply.dump());
        app->engine.advance(0.05);
    }
    // Both halves must hold, the user in memory and the stored token, so a log-out that clears
    // just one of them does not count.
    bool loggedOut() { return app->gm().match().CurrentUser->ID == -1 && app->prefs().getString("TOKEN").empty(); }
};

TEST_F(RefreshReply, AFullReplyFillsTheStateAndTheStore) {
    receive(validReply());
    core::GameManager& gm = app->gm();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(gm.match().CurrentUser->ID, 42);
    // The reply gives coin as the text "12" and deposit_coin as the number 30; both forms must end
    // up as integers.
    EXPECT_EQ(gm.match().CurrentUser->Coin, 12);
    EXPECT_EQ(gm.match().CurrentUser->DepositCoin, 30);
    EXPECT_EQ(gm.match().CurrentUser->RefralCode, "AB12");
    EXPECT_EQ(gm.match().CurrentUser->Avatar, "Avatar (9)");
    EXPECT_EQ(app->prefs().getString("TOKEN"), "fresh-token");
    EXPECT_EQ(app->prefs().getInt("ID"), 42);
    EXPECT_EQ(app->prefs().getString("AVATAR"), "Avatar (9)");
    EXPECT_EQ(gm.config().port, 7070);
    EXPECT_EQ(gm.config().appKey, "room-key");
    EXPECT_EQ(gm.config().MinimumCoinLimit, 100);
    EXPECT_TRUE(gm.config().Youtube);
    EXPECT_TRUE(gm.config().Notice);
    EXPECT_EQ(gm.config().NoticeText, "Big match today");
    EXPECT_TRUE(gm.adverts().Ad_Running);
    EXPECT_EQ(gm.adverts().Ad_Data["ad"].size(), 1u);
    EXPECT_EQ(gm.config().UpdatedLinkForApp, "https://store.example/t");
    // The announcement says "Move To Lobby", yet the reply by itself must not change the scene.
    EXPECT_EQ(app->engine.activeSceneName(), "Showcase");
}

// One change to the full reply, and what it must lead to.
struct ReplyCase {
    const char* name;
    std::function<void(json&)> change;
    // HeardThenLoggedOut means that the verification was announced once and the user was logged
    // out all the same, while LoggedOut means that nothing was announced.
    enum Outcome { Fine, LoggedOut, HeardThenLoggedOut, Update, Maintenance, Nothing } outcome;
};

TEST_F(RefreshReply, RequiredMembersVersionsAndTheServiceStateDecideTheRoute) {
    // Numbers are read strictly: "7070" passes as a port, but "70x", 70.5 and the coin text " 12"
    // each end in a log-out. Versions compare by value, so "1.50" equals 1.5, while "1.2.3" is no
    // number and logs out. A missing KEY is tolerated; missing ads cost the login only after the
    // verification has been announced.
    const std::vector<ReplyCase> cases = {
        {"PORT missing", [](json& r) { r["data"].erase("PORT"); }, ReplyCase::LoggedOut},
        {"PORT not a number", [](json& r) { r["data"]["PORT"] = "70x"; }, ReplyCase::LoggedOut},
        {"PORT a fraction", [](json& r) { r["data"]["PORT"] = 70.5; }, ReplyCase::LoggedOut},
        {"KEY missing", [](json& r) { r["data"].erase("KEY"); }, ReplyCase::Fine},
        {"ads missing", [](json& r) { r["data"].erase("ads"); }, ReplyCase::HeardThenLoggedOut},
        {"user id missing", [](json& r) { r["data"]["user"][0].erase("id"); }, ReplyCase::LoggedOut},
        {"user list empty", [](json& r) { r["data"]["user"] = json::array(); }, ReplyCase::LoggedOut},
        {"coin as text with a blank", [](json& r) { r["data"]["user"][0]["coin"] = " 12"; }, ReplyCase::LoggedOut},
        {"status NOT_OK", [](json& r) { r["status"] = "NOT_OK"; }, ReplyCase::LoggedOut},
        {"version 1.50 equals 1.5", [](json& r) { r["data"]["game_constrains"]["app_version"] = "1.50"; },
         ReplyCase::Fine},
        {"newer version, update forced",
         [](json& r) {
             r["data"]["game_constrains"]["app_version"] = "1.6";
             // The version difference alone is not enough: the same "1.6" with FORCE_UPDATE left
             // at "0" is an ordinary refresh in a later case.
             r["data"]["FORCE_UPDATE"] = 1;
         },
         ReplyCase::Update},
        {"older version counts too",
         [](json& r) {
             // 1.4 is below the app's 1.5 and still leads to the update, so any difference counts,
             // not just a newer version. The number here and the text "2" below also cover the
             // other JSON type of each member.
             r["data"]["game_constrains"]["app_version"] = 1.4;
             r["data"]["FORCE_UPDATE"] = "2";
         },
         ReplyCase::Update},
        {"newer version, not forced", [](json& r) { r["data"]["game_constrains"]["app_version"] = "1.6"; },
         ReplyCase::Fine},
        {"version 1.2.3 is unreadable", [](json& r) { r["data"]["game_constrains"]["app_version"] = "1.2.3"; },
         ReplyCase::LoggedOut},
        {"service closed", [](json& r) { r["data"]["game_constrains"]["game_running"] = "0"; }, ReplyCase::Maintenance},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have left another scene active, which would make the scene checks
        // below meaningless; the counter starts again for the same reason.
        app->engine.loadSceneNow("Showcase");
        refreshes = 0;
        json reply = validReply();
        c.change(reply);
        receive(reply);
        const std::string scene = app->engine.activeSceneName();
        switch (c.outcome) {
        case ReplyCase::Fine:
            EXPECT_EQ(refreshes, 1);
            EXPECT_FALSE(loggedOut());
            break;
        case ReplyCase::LoggedOut:
            EXPECT_EQ(refreshes, 0);
            EXPECT_TRUE(loggedOut());
            break;
        case ReplyCase::HeardThenLoggedOut:
            EXPECT_EQ(refreshes, 1);
            EXPECT_TRUE(loggedOut());
            break;
        case ReplyCase::Update:
            EXPECT_EQ(scene, "NewGameVersion");
            // The update screen must not cost the player the login.
            EXPECT_FALSE(loggedOut());
            break;
        case ReplyCase::Maintenance:
            EXPECT_EQ(scene, "MaintainaceScene");
            break;
        case ReplyCase::Nothing:
            break;
        }
    }
    // Unreadable replies change nothing.
    for (const char* text : {"", "[]", "{oops", "\"OK\""}) {
        app->engine.loadSceneNow("Showcase");
        app->prefs().setString("TOKEN", "kept");
        // Called directly because receive would overwrite the token with its own. The texts cover
        // an empty body, JSON that is valid but not an object, and JSON that breaks off; all must
        // leave the stored token alone, where a readable but incomplete reply can clear it.
        app->gm().ServerRequest(true, text);
        EXPECT_EQ(app->prefs().getString("TOKEN"), "kept") << text;
    }
}

TEST_F(RefreshReply, TheRegistrationRecordIsExactText) {
    settings::Settings s = settings::Settings::current();
    s.apiKey = "k3y";
    settings::Settings::setCurrent(s);
    engine::GameObject& holder = app->engine.findByPath("Canvas")->addChild("Form");
    auto field = [&](const char* name) -> ui::InputField* {
        return &holder.addChild(name).addComponent<ui::InputField>();
    };
    // The form is built by hand from bare input fields, so the record depends on these four
    // pointers and not on a scene's layout.
    auto& reg = holder.addComponent<account::Register>();
    reg.Name = field("Name");
    reg.mobile = field("Mobile");
    reg.password = field("Password");
    reg.referal = field("Referral");
    reg.Name->setText("Asha \"Ace\" Rao");
    reg.mobile->setText("9000000001");
    reg.password->setText("p&ss=wörd");
    // The comparison fixes the order of the members as well as their values. The referral field is
    // never filled, so parent_r_code is present but empty, and the avatar appears although the
    // test sets none. The device identifier is read at run time because it is not a fixed text.
    const std::string expected =
        R"J({"name":"Asha \"Ace\" Rao","mobile":"9000000001","password":"p&ss=wörd",)J"
        R"J("parent_r_code":"","image":"Avatar (6)","key":"k3y","gameVersion":"1.5","device":")J" +
        device::Device::uniqueIdentifier() + "\"}";
    EXPECT_EQ(reg.getJSONRecord(), expected);
}

} // namespace
} // namespace talvine::testing
