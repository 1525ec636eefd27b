#pragma once
// The configuration the backend sends with every refresh ("USER_INFO"). Written only by the
// account's refresh reader (saveGameConstraints and ServerRequest, through
// AccountService::serverConfiguration): overwritten by every successful refresh, never cleared.
// Everyone else reads it through GameManager::config().
#include <string>

#include <nlohmann/json.hpp>

namespace talvine::core {

struct ServerConfiguration {
    int MinimumCoinLimit = 0;      // least coins for a withdrawal ("minimum_coin_limit")
    std::string appKey;            // the room service's application key ("KEY")
    std::string ipAddress;         // the game server ("IP_ADDRESS")
    int port = 0;                  // its port ("PORT")
    std::string ReferralText;      // the share-and-earn text
    int ForceUpdate = 0;           // non-zero: a version difference sends the app to the update screen
    bool GameRunning = false;      // the service is open ("game_running" 1)
    std::string StopReason;        // the maintenance screen's text
    std::string UpdatedLinkForApp; // the store link of the update screen ("app_url")
    std::string WelComeMessage;    // no screen shows it
    bool WhatAppOpen = false;      // no screen uses it
    std::string YouTubeLink;       // the lobby's video icon opens it
    bool Youtube = false;          // the lobby shows its video icon
    bool Notice = false;           // the lobby shows its notice
    std::string NoticeText;
    nlohmann::json TablePrice;  // "Game_Price": the stake tables under "ONLINE"
    int CommissionPercent = -1; // the house's share of a won game's pot ("COMMISSION_PERCENT"); -1: not told
    nlohmann::json Message;     // "Text_MSG": display texts by key
};

} // namespace talvine::core
