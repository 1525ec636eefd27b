#include "core/GameManager.h"

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"

namespace talvine {

namespace {
bool readSwitch(std::string_view key) { return PrefsStore::get().getString(key) == "1"; }
void writeSwitch(std::string_view key, bool on) { PrefsStore::get().setString(key, on ? "1" : "0"); }
} // namespace

void GameManager::awake() {
    if (instance_ && instance_ != this) {
        gameObject().destroyImmediate();
        return;
    }
    instance_ = this;
    FCM_ID.clear();
    AdArray.clear();
    CurrentUser = std::make_shared<UserController>();
    Opponent = std::make_shared<UserController>();
    AddAction("Open App");
    engine().dontDestroyOnLoad(gameObject());
}

void GameManager::onDestroy() {
    if (instance_ == this) instance_ = nullptr;
}

bool GameManager::Sound() const { return readSwitch("SOUND"); }
void GameManager::Sound(bool on) { writeSwitch("SOUND", on); }
bool GameManager::Music() const { return readSwitch("MUSIC"); }
void GameManager::Music(bool on) { writeSwitch("MUSIC", on); }
bool GameManager::Vibration() const { return readSwitch("VIBRATION"); }
void GameManager::Vibration(bool on) { writeSwitch("VIBRATION", on); }

Sprite GameManager::getUserImage(const std::string& Image) const { return resources::loadSprite("Avatar/" + Image); }
Sprite GameManager::getTokenImage(const std::string& Image) const { return resources::loadSprite("Token/" + Image); }

} // namespace talvine
