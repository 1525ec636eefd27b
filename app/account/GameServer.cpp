// The app-state record's server methods: refresh, configuration and user record, log-out, usage log.
#include "account/GameServer.h"

#include <stdexcept>

#include <nlohmann/json.hpp>

#include "account/ReplyReader.h"
#include "account/WebRequestManager.h"
#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/signin/GoogleSignIn.h"
#include "protocol/Actions.h"

namespace talvine::account {

using nlohmann::json;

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
        gm.ForceUpdate = reply::whole(data, "FORCE_UPDATE");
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
        gm.appKey = reply::text(data, "KEY");
        gm.ipAddress = reply::text(data, "IP_ADDRESS");
        gm.port = reply::whole(data, "PORT");
        gm.Message = data.contains("Text_MSG") ? data["Text_MSG"] : json();
        gm.Youtube = reply::whole(data.at("feature"), "YOUTUBE") == 1;
        gm.TablePrice = data.contains("Game_Price") ? data["Game_Price"] : json();
        gm.ReferralText = reply::text(data, "ReferralText");
        gm.Notice = reply::whole(data, "NOTICE") == 1;
        gm.NoticeText = reply::text(data, "NOTICE_TEXT");
        core::BoardDelegate::refreshDone("Move To Lobby", true);
        const json& ads = data.at("ads");
        gm.Ad_Data = ads;
        gm.Ad_Running = reply::whole(ads, "status") == 1;
    } catch (const std::exception&) {
        logOut();
    }
}

int GameServer::saveGameConstraints(const json& data1) {
    core::GameManager* found = record();
    if (!found) return 2;
    core::GameManager& gm = *found;
    try {
        gm.GameRunning = reply::whole(data1, "game_running") == 1;
        gm.Ad_Running = reply::whole(data1, "ads_on") == 1;
        gm.WhatAppOpen = reply::whole(data1, "what_app") == 1;
        gm.WelComeMessage = reply::text(data1, "welcome_message");
        gm.YouTubeLink = reply::text(data1, "youtube_link");
        gm.UpdatedLinkForApp = reply::text(data1, "app_url");
        gm.StopReason = reply::text(data1, "stop_reason");
        gm.MinimumCoinLimit = reply::whole(data1, "minimum_coin_limit");
        const double serverVersion = reply::decimal(data1.at("app_version"));
        const double appVersion = reply::decimal(json(device::Device::appVersion()));
        if (serverVersion != appVersion && gm.ForceUpdate != 0) {
            engine_.loadScene("NewGameVersion");
            return 1;
        }
        if (gm.GameRunning) return 0;
        engine_.loadScene("MaintainaceScene");
        return 1;
    } catch (const std::exception&) {
        return 2;
    }
}

bool GameServer::saveUser(const json& data) {
    core::GameManager* found = record();
    if (!found) return false;
    core::GameManager& gm = *found;
    try {
        prefs::PrefsStore& prefs = engine_.services().get<prefs::PrefsStore>();
        const int id = reply::whole(data, "id");
        gm.CurrentUser->ID = id;
        prefs.setString("TOKEN", reply::text(data, "token"));
        prefs.setInt("ID", id);
        prefs.setString("NAME", reply::text(data, "name"));
        prefs.setString("AVATAR", reply::text(data, "image"));
        prefs.setString("MOBILE", reply::text(data, "mobile"));
        gm.CurrentUser->Name = reply::text(data, "name");
        gm.CurrentUser->Mobile = reply::text(data, "mobile");
        gm.CurrentUser->Coin = reply::whole(data, "coin");
        gm.CurrentUser->DepositCoin = reply::whole(data, "deposit_coin");
        gm.CurrentUser->RefralCode = reply::text(data, "r_code");
        gm.CurrentUser->Email = reply::text(data, "email");
        gm.CurrentUser->Avatar = reply::text(data, "image");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void GameServer::updateAccount(const json& data) {
    core::GameManager* found = record();
    if (!found) return;
    core::GameManager& gm = *found;
    try {
        gm.CurrentUser->paytmMobileNumber = reply::text(data, "mobile");
    } catch (const std::exception&) {
    }
}

void GameServer::logOut() {
    core::GameManager* found = record();
    if (!found) return;
    core::GameManager& gm = *found;
    engine_.services().get<prefs::PrefsStore>().deleteAll();
    gm.CurrentUser->LogOut();
    if (gm.isGoogleLogin) engine_.services().get<signin::SignInSdk>().SignOut();
    if (engine_.activeSceneIndex() >= 1) engine_.loadSceneAsync("Register");
}

} // namespace talvine::account
