// The app-state record's server methods: refresh, configuration and user record, log-out, usage log.
#include "account/GameServer.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "account/ReplyReader.h"
#include "account/WebRequestManager.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Greetings.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/signin/GoogleSignIn.h"
#include "protocol/Actions.h"

namespace talvine::account {

using nlohmann::json;

// A null result means the services hold no GameManager. Callers then return early, and the two
// that report a result answer as for a failure: saveGameConstraints gives 2 and saveUser gives
// false.
core::GameManager* GameServer::record() const {
    return engine_.services().find<core::GameManager>();
}

void GameServer::AddAction(const std::string& action) {
    core::GameManager* gm = record();
    auto* channel = engine_.services().find<WebRequestManager>();
    if (!gm || !channel) return;
    channel->startRequest({{std::string(protocol::field::Tag), std::string(protocol::action::AddAction)},
                           {"user_id", device::Device::uniqueIdentifier()},
                           {"action", action}},
                          {*gm, [gm](bool e, std::string r) { gm->ServerRequestForAction(e, r); }});
}

void GameServer::RefreshGameServer() {
    auto* channel = engine_.services().find<WebRequestManager>();
    if (!channel) return;
    const std::string token = engine_.services().get<prefs::PrefsStore>().getString("TOKEN");
    channel->startRequest(
        {{std::string(protocol::field::Tag), std::string(protocol::action::UserInfo)}, {"token", token}},
        {*this, [this, token](bool e, std::string response) {
             // A reply for a token that is no longer stored (the player logged out
             // meanwhile) must not log the player back in.
             if (engine_.services().get<prefs::PrefsStore>().getString("TOKEN") != token) return;
             ServerRequest(e, response);
         }});
}

void GameServer::retryRefresh(engine::Callback<void(bool reached)> done) {
    auto* channel = engine_.services().find<WebRequestManager>();
    if (!channel) return done(false);
    channel->startRequest({{std::string(protocol::field::Tag), std::string(protocol::action::UserInfo)},
                           {"token", engine_.services().get<prefs::PrefsStore>().getString("TOKEN")}},
                          {*this, [this, done](bool e, std::string response) {
                               ServerRequest(e, response);
                               done(e);
                           }});
}

void GameServer::ServerRequest(bool e, const std::string& response) {
    core::GameManager* found = record();
    if (!found) return;
    core::GameManager& gm = *found;
    const auto reply = reply::read(e, response);
    if (!reply) return; // the channel lets no other reply through
    try {
        if (!reply::ok(*reply)) {
            logOut();
            return;
        }
        const json& data = reply->at("data");
        core::ServerConfiguration& config = serverConfiguration(gm);
        config.ForceUpdate = reply::whole(data, "FORCE_UPDATE");
        const int constraints = saveGameConstraints(data.at("game_constrains"));
        if (constraints == 2) {
            logOut();
            return;
        }
        if (constraints == 1) return;
        if (!saveUser(data.at("user").at(0))) {
            logOut();
            return;
        }
        config.appKey = reply::text(data, "KEY");
        config.ipAddress = reply::text(data, "IP_ADDRESS");
        config.port = reply::whole(data, "PORT");
        config.Message = data.contains("Text_MSG") ? data["Text_MSG"] : json();
        config.Youtube = reply::whole(data.at("feature"), "YOUTUBE") == 1;
        config.TablePrice = data.contains("Game_Price") ? data["Game_Price"] : json();
        // A backend that does not tell its share (or tells one out of range) leaves it unknown.
        const int commission = data.contains("COMMISSION_PERCENT") ? reply::whole(data, "COMMISSION_PERCENT") : -1;
        config.CommissionPercent = commission >= 0 && commission <= 100 ? commission : -1;
        config.ReferralText = reply::text(data, "ReferralText");
        config.Notice = reply::whole(data, "NOTICE") == 1;
        config.NoticeText = reply::text(data, "NOTICE_TEXT");
        core::BoardDelegate::refreshDone("Move To Lobby", true);
        const json& ads = data.at("ads");
        core::AdvertConfiguration& adverts = advertConfiguration(gm);
        adverts.Ad_Data = ads;
        adverts.Ad_Running = reply::whole(ads, "status") == 1;
    } catch (const std::exception&) {
        logOut();
    }
}

int GameServer::saveGameConstraints(const json& data1) {
    core::GameManager* found = record();
    if (!found) return 2;
    core::ServerConfiguration& config = serverConfiguration(*found);
    try {
        config.GameRunning = reply::whole(data1, "game_running") == 1;
        advertConfiguration(*found).Ad_Running = reply::whole(data1, "ads_on") == 1;
        config.WhatAppOpen = reply::whole(data1, "what_app") == 1;
        config.WelComeMessage = reply::text(data1, "welcome_message");
        config.YouTubeLink = reply::text(data1, "youtube_link");
        config.UpdatedLinkForApp = reply::text(data1, "app_url");
        config.StopReason = reply::text(data1, "stop_reason");
        config.MinimumCoinLimit = reply::whole(data1, "minimum_coin_limit");
        const double serverVersion = reply::decimal(data1.at("app_version"));
        const double appVersion = reply::decimal(json(device::Device::appVersion()));
        if (serverVersion != appVersion && config.ForceUpdate != 0) {
            engine_.loadScene("NewGameVersion");
            return 1;
        }
        if (config.GameRunning) return 0;
        engine_.loadScene("MaintainaceScene");
        return 1;
    } catch (const std::exception&) {
        return 2;
    }
}

bool GameServer::saveUser(const json& data) {
    core::GameManager* found = record();
    if (!found) return false;
    core::UserController& user = userRecord(*found);
    try {
        prefs::PrefsStore& prefs = engine_.services().get<prefs::PrefsStore>();
        const int id = reply::whole(data, "id");
        user.ID = id;
        prefs.setString("TOKEN", reply::text(data, "token"));
        prefs.setInt("ID", id);
        prefs.setString("NAME", reply::text(data, "name"));
        prefs.setString("AVATAR", reply::text(data, "image"));
        prefs.setString("MOBILE", reply::text(data, "mobile"));
        user.Name = reply::text(data, "name");
        user.Mobile = reply::text(data, "mobile");
        user.Coin = reply::whole(data, "coin");
        user.DepositCoin = reply::whole(data, "deposit_coin");
        user.RefralCode = reply::text(data, "r_code");
        user.Email = reply::text(data, "email");
        user.Avatar = reply::text(data, "image");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void GameServer::updateAccount(const json& data) {
    core::GameManager* found = record();
    if (!found) return;
    core::UserController& user = userRecord(*found);
    try {
        user.paytmMobileNumber = reply::text(data, "mobile");
    } catch (const std::exception&) {
    }
}

void GameServer::logOut() {
    core::GameManager* found = record();
    if (!found) return;
    core::GameManager& gm = *found;
    core::greetings::clearAllButGreetings(engine_.services().get<prefs::PrefsStore>());
    // The first scene opens on the login panel now, with the number that was logged in.
    gm.accountEntryWriter() = {true, gm.match().CurrentUser->Mobile};
    userRecord(gm).LogOut();
    if (gm.loginMethod().isGoogleLogin) engine_.services().get<signin::SignInSdk>().SignOut();
    if (engine_.activeSceneIndex() >= 1) engine_.loadSceneAsync("Register");
}

} // namespace talvine::account
