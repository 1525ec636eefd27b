#pragma once
// What the app-state record needs from the account layer: the refresh of the configuration and
// user record, log-out and the usage log. GameManager's server methods hand their work to the
// service main provides (app/account's GameServer; test harnesses may provide their own). The
// refresh reader is the one writer of the configuration, the adverts and the user's record: only an
// account service reaches them writable.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/engine/Lifetime.h"

namespace talvine::core {

struct AdvertConfiguration;
class GameManager;
struct ServerConfiguration;
class UserController;

class AccountService {
public:
    virtual ~AccountService() = default;
    virtual void RefreshGameServer() = 0;                                // sends "USER_INFO"
    virtual void ServerRequest(bool e, const std::string& response) = 0; // the refresh reply
    virtual int saveGameConstraints(const nlohmann::json& data1) = 0;    // 0 open, 1 sent elsewhere, 2 unreadable
    virtual bool saveUser(const nlohmann::json& data) = 0;
    virtual void updateAccount(const nlohmann::json& data) = 0;
    virtual void logOut() = 0;
    virtual void AddAction(const std::string& action) = 0; // "ADD_ACTION", reply ignored
    // The start-up refresh again (the offline screen's retry): its reply is handled as every refresh
    // reply is; done(true) once the backend answered, done(false) when it still cannot be reached.
    virtual void retryRefresh(engine::Callback<void(bool reached)> done) = 0;

protected:
    static ServerConfiguration& serverConfiguration(GameManager& gm);
    static AdvertConfiguration& advertConfiguration(GameManager& gm);
    static UserController& userRecord(GameManager& gm); // CurrentUser's record
};

} // namespace talvine::core
