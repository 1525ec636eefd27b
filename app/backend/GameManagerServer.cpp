// The app-state record's server methods: refresh, configuration and user record, log-out, usage log.
#include "core/GameManager.h"

#include "backend/WebRequestManager.h"
#include "platform/device/Device.h"

namespace talvine {

void GameManager::AddAction(const std::string& action) {
    if (actionReporter) {
        actionReporter(action);
        return;
    }
    if (auto* channel = WebRequestManager::getInstance())
        channel->startRequest({{"TAG", "ADD_ACTION"}, {"user_id", Device::uniqueIdentifier()}, {"action", action}},
                              [this](bool e, std::string r) { ServerRequestForAction(e, r); });
}

void GameManager::RefreshGameServer() {}
void GameManager::ServerRequest(bool, const std::string&) {}
int GameManager::saveGameConstraints(const nlohmann::json&) { return 2; }
bool GameManager::saveUser(const nlohmann::json&) { return false; }
void GameManager::updateAccount(const nlohmann::json&) {}
void GameManager::logOut() {}

} // namespace talvine
