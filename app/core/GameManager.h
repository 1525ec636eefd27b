#pragma once
// The app-state record: one instance for the whole run, reached through getInstance. It holds the
// two seats of a match, the board of the next match, the configuration the backend sends with
// every refresh, the flags of the match being prepared or played, and the sound, music and
// vibration switches (read from and written to the stored preferences on every access).
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/AdClass.h"
#include "core/Board.h"
#include "core/UserController.h"
#include "platform/engine/Engine.h"

namespace talvine::core {

class GameManager : public engine::Component {
public:
    static GameManager* getInstance() { return engine::instanceOf<GameManager>(); }

    // Seats and turn. TurnPlayer is compared by identity with the two seats.
    std::shared_ptr<UserController> CurrentUser;
    std::shared_ptr<UserController> Opponent;
    std::shared_ptr<UserController> TurnPlayer;
    std::shared_ptr<Board> CurrentBoard;

    // The match being prepared or played.
    bool StartGame = false;
    bool GameOver = false;
    bool OpponentFind = false;
    bool Multiplayer = false;
    int Winner = 0;
    int TableType = 0; // 1 = stake table, 2 = private table
    int RoomFee = 0;

    // Configuration from the backend.
    int MinimumCoinLimit = 0;
    std::string appKey;
    std::string ipAddress;
    int port = 0;
    std::string ReferralText;
    int ForceUpdate = 0;
    bool GameRunning = false;
    std::string StopReason;
    std::string UpdatedLinkForApp;
    std::string WelComeMessage;
    bool WhatAppOpen = false;
    std::string YouTubeLink;
    bool Youtube = false;
    bool Notice = false;
    std::string NoticeText;
    bool Ad_Running = false;
    nlohmann::json Ad_Data;
    std::vector<AdClass> AdArray;
    std::string AdURL;
    nlohmann::json TablePrice;
    nlohmann::json Message;
    std::string FCM_ID;
    bool isGoogleLogin = false;

    // Switches, stored as "1" (on) or "0" (off) under "SOUND", "MUSIC" and "VIBRATION".
    bool Sound() const;
    void Sound(bool on);
    bool Music() const;
    void Music(bool on);
    bool Vibration() const;
    void Vibration(bool on);

    // Pictures by name: "Avatar/" + name and "Token/" + name; empty when there is none.
    resources::Sprite getUserImage(const std::string& Image) const;
    // The user picture of that name, or the default one when there is none (a player from elsewhere).
    resources::Sprite getUserImageOrDefault(const std::string& Image) const;
    resources::Sprite getTokenImage(const std::string& Image) const;

    // Server methods (the refresh of the configuration and user record, log-out, the usage log),
    // carried out by the account service of the run; without one they do nothing.
    void RefreshGameServer();                                // sends "USER_INFO"
    void ServerRequest(bool e, const std::string& response); // the refresh reply
    int saveGameConstraints(const nlohmann::json& data1);    // 0 open, 1 sent elsewhere, 2 unreadable
    bool saveUser(const nlohmann::json& data);
    void updateAccount(const nlohmann::json& data);
    void logOut();
    // The usage log: a short text reported to the backend ("ADD_ACTION"), its reply ignored.
    void AddAction(const std::string& action);
    void ServerRequestForAction(bool, const std::string&) {}

    void awake() override;
};

} // namespace talvine::core
