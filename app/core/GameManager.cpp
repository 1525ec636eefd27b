/*
 * Fills the two seats at start-up and otherwise hands work on: the server methods to the account
 * service of the run, the switches to the preferences store, the pictures to the resource loader.
 * The account service is looked up on each call and may be absent; those methods then do nothing
 * or return their failure value.
 */
#include "core/GameManager.h"

#include "core/AccountService.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"

namespace talvine::core {

namespace {
// Anything but exactly "1" reads as off.
bool readSwitch(const GameManager& gm, std::string_view key) {
    return gm.service<prefs::PrefsStore>().getString(key) == "1";
}
void writeSwitch(const GameManager& gm, std::string_view key, bool on) {
    gm.service<prefs::PrefsStore>().setString(key, on ? "1" : "0");
}
} // namespace

void GameManager::awake() {
    // A second instance leaves here, before it touches the groups or reports another "Open App".
    if (!engine::claimSingleInstance(*this)) return;
    push_.FCM_ID.clear();
    advertPictures_.AdArray.clear();
    // Both seats get a record here because MatchWriter::seatPlaceholderUser writes into the user's
    // record without checking that there is one.
    match_.CurrentUser = Seat(std::make_shared<UserController>());
    match_.Opponent = Seat(std::make_shared<UserController>());
    AddAction("Open App");
}

// The server methods belong to the account layer; the record only hands them on.
namespace {
AccountService* account(const GameManager& gm) {
    return gm.findService<AccountService>();
}
} // namespace

void GameManager::RefreshGameServer() {
    if (auto* a = account(*this)) a->RefreshGameServer();
}
void GameManager::ServerRequest(bool e, const std::string& response) {
    if (auto* a = account(*this)) a->ServerRequest(e, response);
}
int GameManager::saveGameConstraints(const nlohmann::json& data1) {
    auto* a = account(*this);
    // No account service counts as an unreadable reply (2), so a caller cannot take the game for
    // open (0).
    return a ? a->saveGameConstraints(data1) : 2;
}
bool GameManager::saveUser(const nlohmann::json& data) {
    auto* a = account(*this);
    return a && a->saveUser(data);
}
void GameManager::updateAccount(const nlohmann::json& data) {
    if (auto* a = account(*this)) a->updateAccount(data);
}
void GameManager::logOut() {
    if (auto* a = account(*this)) a->logOut();
}
void GameManager::AddAction(const std::string& action) {
    if (auto* a = account(*this)) a->AddAction(action);
}

bool GameManager::Sound() const {
    return readSwitch(*this, "SOUND");
}
void GameManager::Sound(bool on) {
    writeSwitch(*this, "SOUND", on);
}
bool GameManager::Music() const {
    return readSwitch(*this, "MUSIC");
}
void GameManager::Music(bool on) {
    writeSwitch(*this, "MUSIC", on);
}
bool GameManager::Vibration() const {
    return readSwitch(*this, "VIBRATION");
}
void GameManager::Vibration(bool on) {
    writeSwitch(*this, "VIBRATION", on);
}

resources::Sprite GameManager::getUserImage(const std::string& Image) const {
    return resources::loadSprite("Avatar/" + Image);
}
resources::Sprite GameManager::getUserImageOrDefault(const std::string& Image) const {
    resources::Sprite picture = getUserImage(Image);
    // The default picture is loaded only when the named one turns out empty.
    return picture ? picture : resources::loadSprite("images/user-default");
}
resources::Sprite GameManager::getTokenImage(const std::string& Image) const {
    return resources::loadSprite("Token/" + Image);
}

} // namespace talvine::core
