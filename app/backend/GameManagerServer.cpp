// The app-state record's server methods: refresh, configuration and user record, log-out, usage log.
#include "core/GameManager.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "backend/GoogleSignIn.h"
#include "backend/WebRequestManager.h"
#include "backend/ReplyReader.h"
#include "core/BoardDelegate.h"
#include "platform/device/Device.h"
#include "platform/engine/Engine.h"
#include "platform/prefs/PrefsStore.h"

namespace talvine {

using nlohmann::json;

// Reports one usage action. A reporter that has been set takes the action over completely and
// nothing is posted; otherwise it goes to the backend under the device identifier, not the
// account's ID.
void GameManager::AddAction(const std::string& action) {
    if (actionReporter) {
        actionReporter(action);
        return;
    }
    if (auto* channel = WebRequestManager::getInstance())
        channel->startRequest({{"TAG", "ADD_ACTION"}, {"user_id", Device::uniqueIdentifier()}, {"action", action}},
                              [this](bool e, std::string r) { ServerRequestForAction(e, r); });
}

// Only starts the refresh and returns at once; the fields change later, when ServerRequest handles
// the reply.
void GameManager::RefreshGameServer() {
    if (auto* channel = WebRequestManager::getInstance())
        channel->startRequest({{"TAG", "USER_INFO"}, {"token", PrefsStore::get().getString("TOKEN")}},
                              [](bool e, std::string response) {
                                  // The record may be gone by the time the reply arrives.
                                  if (GameManager* gm = GameManager::getInstance()) gm->ServerRequest(e, response);
                              });
}

// Applies a refresh reply in stages: first the app-wide constraints, then the user record, then
// the remaining settings. Each stage can end the run, either by logging out or by leaving the
// player in a scene that was just requested.
void GameManager::ServerRequest(bool e, const std::string& response) {
    const auto reply = reply::read(e, response);
    if (!reply) return; // the channel lets no other reply through
    // The at() calls throw when "data", "game_constrains", "user", "feature" or "ads" is missing,
    // or when the user list is empty, and the catch below turns that into a log-out.
    try {
        if (!reply::ok(*reply)) {
            logOut();
            return;
        }
        const json& data = reply->at("data");
        // Must be read before saveGameConstraints, which uses it to decide whether a version
        // difference blocks the app.
        ForceUpdate = reply::whole(data, "FORCE_UPDATE");
        const int constraints = saveGameConstraints(data.at("game_constrains"));
        if (constraints == 2) {
            logOut();
            return;
        }
        // Another scene is already loading. The login is kept, but the user record stays as it was
        // and refreshDone isn't raised, so listeners don't move on to the lobby.
        if (constraints == 1) return;
        if (!saveUser(data.at("user").at(0))) {
            logOut();
            return;
        }
        appKey = reply::text(data, "KEY");
        ipAddress = reply::text(data, "IP_ADDRESS");
        port = reply::whole(data, "PORT");
        // Optional, unlike the keys read with at(). The contains check is needed because
        // operator[] on a const json object requires the key to exist; without it the field
        // becomes null and drops the previous value.
        Message = data.contains("Text_MSG") ? data["Text_MSG"] : json();
        Youtube = reply::whole(data.at("feature"), "YOUTUBE") == 1;
        TablePrice = data.contains("Game_Price") ? data["Game_Price"] : json();
        ReferralText = reply::text(data, "ReferralText");
        Notice = reply::whole(data, "NOTICE") == 1;
        NoticeText = reply::text(data, "NOTICE_TEXT");
        // Raised after the user record and the settings above are stored, so listeners that read
        // them see the new values.
        BoardDelegate::refreshDone("Move To Lobby", true);
        const json& ads = data.at("ads");
        Ad_Data = ads;
        Ad_Running = reply::whole(ads, "status") == 1;
    } catch (const std::exception&) {
        logOut();
    }
}

// Stores the app-wide switches and says how to go on: 0 to continue, 1 when a blocking scene was
// requested, 2 when the data couldn't be read, which the caller answers with a log-out.
int GameManager::saveGameConstraints(const json& data1) {
    try {
        GameRunning = reply::whole(data1, "game_running") == 1;
        Ad_Running = reply::whole(data1, "ads_on") == 1;
        WhatAppOpen = reply::whole(data1, "what_app") == 1;
        WelComeMessage = reply::text(data1, "welcome_message");
        YouTubeLink = reply::text(data1, "youtube_link");
        UpdatedLinkForApp = reply::text(data1, "app_url");
        StopReason = reply::text(data1, "stop_reason");
        MinimumCoinLimit = reply::whole(data1, "minimum_coin_limit");
        const double serverVersion = reply::decimal(data1.at("app_version"));
        // The app's own version is wrapped in json so that both versions go through the same
        // conversion before they are compared.
        const double appVersion = reply::decimal(json(Device::appVersion()));
        // With server version 2.5, app version 2.4 and ForceUpdate 1 the update scene loads; with
        // ForceUpdate 0 the same difference is ignored and the check below decides. A newer app is
        // stopped as well, since the test is for inequality.
        if (serverVersion != appVersion && ForceUpdate != 0) {
            engine().loadScene("NewGameVersion");
            return 1;
        }
        if (GameRunning) return 0;
        engine().loadScene("MaintainaceScene");
        return 1;
    } catch (const std::exception&) {
        return 2;
    }
}

// Copies the user record into both the preferences and CurrentUser. An exception can leave the two
// partly updated; the caller then logs out, which clears them.
bool GameManager::saveUser(const json& data) {
    try {
        PrefsStore& prefs = PrefsStore::get();
        const int id = reply::whole(data, "id");
        CurrentUser->ID = id;
        // The token from the reply replaces the stored one, so the next refresh sends this value.
        prefs.setString("TOKEN", reply::text(data, "token"));
        prefs.setInt("ID", id);
        prefs.setString("NAME", reply::text(data, "name"));
        prefs.setString("AVATAR", reply::text(data, "image"));
        prefs.setString("MOBILE", reply::text(data, "mobile"));
        CurrentUser->Name = reply::text(data, "name");
        CurrentUser->Mobile = reply::text(data, "mobile");
        CurrentUser->Coin = reply::whole(data, "coin");
        CurrentUser->DepositCoin = reply::whole(data, "deposit_coin");
        CurrentUser->RefralCode = reply::text(data, "r_code");
        CurrentUser->Email = reply::text(data, "email");
        CurrentUser->Avatar = reply::text(data, "image");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Changes this one field only. If the value can't be read, the exception is dropped and the
// previous number stays.
void GameManager::updateAccount(const json& data) {
    try {
        CurrentUser->paytmMobileNumber = reply::text(data, "mobile");
    } catch (const std::exception&) {
    }
}

// Ends the session on this device. It is also the common exit for refused or unreadable refresh
// replies, so it can run without the player asking for it.
void GameManager::logOut() {
    // Removes every stored preference, not just the login token.
    PrefsStore::get().deleteAll();
    CurrentUser->LogOut();
    if (isGoogleLogin) google::signIn().SignOut();
    // In the scene with index 0 no scene is loaded and the player stays there; from index 1
    // upwards the registration scene replaces the current one.
    if (engine().activeSceneIndex() >= 1) engine().loadSceneAsync("Register");
}

} // namespace talvine
