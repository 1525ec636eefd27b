#pragma once
// The app-state record's server methods: the refresh "USER_INFO" and its reply (configuration and
// user record), log-out and the usage log "ADD_ACTION". Provided to the run as its
// core::AccountService; replies reach it only while it lives.
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/AccountService.h"
#include "platform/engine/Lifetime.h"

namespace talvine::engine {
class Engine;
}

namespace talvine::core {
class GameManager;
}

namespace talvine::account {

class GameServer final : public core::AccountService {
public:
    explicit GameServer(engine::Engine& engine) : engine_(engine) {}

    void RefreshGameServer() override;
    void ServerRequest(bool e, const std::string& response) override;
    int saveGameConstraints(const nlohmann::json& data1) override;
    bool saveUser(const nlohmann::json& data) override;
    void updateAccount(const nlohmann::json& data) override;
    void logOut() override;
    void AddAction(const std::string& action) override;
    void retryRefresh(engine::Callback<void(bool reached)> done) override;

    const engine::Lifetime& lifetime() const { return lifetime_; }

private:
    core::GameManager* record() const;
    engine::Engine& engine_;
    engine::Lifetime lifetime_;
};

} // namespace talvine::account
