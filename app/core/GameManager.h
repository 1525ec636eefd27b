#pragma once
// The app-state record: one instance for the whole run, reached through getInstance. Its state comes
// in groups, each written by one owner and read by everyone else through a const view: the match
// (MatchState, changed through MatchWriter's steps), the backend's configuration and its adverts
// (written by the account's refresh reader), the lobby's advert pictures, the push token, the
// login method and where the first scene opens after a log-out. The sound, music and vibration switches are read from
// and written to the stored preferences on every access.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/AccountEntry.h"
#include "core/AdvertConfiguration.h"
#include "core/AdvertPictures.h"
#include "core/LoginMethod.h"
#include "core/MatchState.h"
#include "core/MatchWriter.h"
#include "core/PushRegistration.h"
#include "core/ServerConfiguration.h"
#include "platform/engine/Engine.h"

namespace talvine::core {

class GameManager : public engine::Component {
public:
    static GameManager* getInstance() { return engine::instanceOf<GameManager>(); }

    // The groups. Read-only views for everyone; each writer is reached by its owner (see each group).
    const MatchState& match() const { return match_; }
    MatchWriter matchWriter() { return MatchWriter(match_); }
    const ServerConfiguration& config() const { return config_; }
    const AdvertConfiguration& adverts() const { return adverts_; }
    AdvertPictures& advertPictures() { return advertPictures_; } // the lobby's carousel alone
    const PushRegistration& pushRegistration() const { return push_; }
    const LoginMethod& loginMethod() const { return login_; }
    LoginMethod& loginMethodWriter() { return login_; } // the login panel's alone
    const AccountEntry& accountEntry() const { return entry_; }
    AccountEntry& accountEntryWriter() { return entry_; } // the account layer's alone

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

private:
    friend class AccountService; // the refresh reader: configuration, adverts, the user's record
    friend class RequestChannel; // the push token

    MatchState match_;
    ServerConfiguration config_;
    AdvertConfiguration adverts_;
    AdvertPictures advertPictures_;
    PushRegistration push_;
    LoginMethod login_;
    AccountEntry entry_;
};

} // namespace talvine::core
