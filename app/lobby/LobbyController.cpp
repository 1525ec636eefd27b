/*
 * Shows the signed-in player's data, runs the advert carousel and starts the game modes. Showing
 * the lobby or bringing the app to the foreground asks for a fresh user record, and
 * onUserVerificationDone redraws the labels through UpdatePlayerData. That method also starts
 * loadImageAds, a routine that downloads the pictures into a list shared through GameManager and
 * then cycles through them. The practice launches load the board scene directly, while the online
 * ones set the table kind and open the table list.
 */
#include "lobby/LobbyController.h"

#include <exception>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/BoardDelegate.h"
#include "core/GameManager.h"
#include "core/Greetings.h"
#include "core/MessageBox.h"
#include "core/Texts.h"
#include "core/VideoAdverts.h"
#include "lobby/OfflineScript.h"
#include "platform/browser/Browser.h"
#include "platform/engine/Engine.h"
#include "platform/http/HttpClient.h"
#include "platform/log/Log.h"
#include "platform/prefs/PrefsStore.h"
#include "platform/resources/Resources.h"

namespace talvine::lobby {

using nlohmann::json;
namespace texts = core::texts;

namespace {

struct Download {
    bool ok = false;
    std::string body;
};

// Starts a picture download for owner; the result arrives on the main thread while the owner lives.
// A refused address (such as the empty one) fails like any other download.
engine::Pending<Download> fetch(const engine::Component& owner, const std::string& url) {
    engine::Pending<Download> result;
    engine::Callback<void(http::HttpResponse)> done(owner, [result](http::HttpResponse r) {
        // Only statuses 200 to 299 count, so the body of an error page such as a 404 is not taken
        // for a picture.
        result.set(Download{r.transportOk && r.status >= 200 && r.status < 300, std::move(r.body)});
    });
    owner.service<http::HttpClient>().get(url, engine::onMainThread(owner.engine().mainQueue(), std::move(done)));
    return result;
}

// Gives an empty string for an entry that is no object, a missing key or a value that is no
// string. One malformed advert then fails as a download, or gets a link that AdScript ignores,
// without an exception ending the routine.
std::string textMember(const json& entry, const char* key) {
    if (!entry.is_object()) return {};
    auto it = entry.find(key);
    return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

void LobbyController::refresh() {
    core::GameManager::getInstance()->RefreshGameServer();
}

void LobbyController::onEnable() {
    core::GameManager& gm = *core::GameManager::getInstance();
    if (auto* adverts = findService<core::VideoAdverts>()) adverts->showVideoAds();
    // Stays hidden until UpdatePlayerData finds the video link switched on in the config.
    if (youtubeIcon) youtubeIcon->setActive(false);
    gm.AddAction("Lobby");
    // loadImageAds turns the carousel on again once its pictures are ready.
    if (AdImage && AdImage->gameObject().activeInHierarchy()) AdImage->gameObject().setActive(false);
    refresh();
    gm.matchWriter().prepareBoard();
    subscribeUntilHidden(core::BoardDelegate::onUserVerificationDone, &LobbyController::onUserVerificationDone);
    // Checked at each showing, so a notice closed with hideNotice returns the next time the lobby
    // is shown.
    if (gm.config().Notice) {
        if (NoticeText) NoticeText->text = gm.config().NoticeText;
        if (NoticePanel) NoticePanel->setActive(true);
    }
}

void LobbyController::start() {
    const int id = core::GameManager::getInstance()->match().CurrentUser->ID;
    // The id test comes first: without a user (-1) no visit is recorded and the greeting is the
    // plain welcome.
    const bool known = id >= 0 && core::greetings::visitLobby(service<prefs::PrefsStore>(), id);
    if (Welcome) Welcome->text = known ? texts::lobby::WelcomeBack : texts::lobby::Welcome;
    UpdatePlayerData();
    if (TablePricePanel) TablePricePanel->setActive(false);
    core::GameManager& gm = *core::GameManager::getInstance();
    gm.matchWriter().clearGameOver();
    // An online room that ended under the board (a rematch that did not come about) comes back to the
    // table list of its kind, with the reason.
    if (const std::string notice = gm.match().TablesNotice; !notice.empty()) {
        // Title and notice are both copied before tablesNoticeShown, so the message below does not
        // depend on what that call does to the match. LoadMultiplayerGame has to follow the hiding
        // of TablePricePanel above, or the table list would be closed again.
        const std::string title = gm.match().TablesNoticeTitle;
        gm.matchWriter().tablesNoticeShown();
        LoadMultiplayerGame();
        if (auto* box = findService<core::MessageBox>()) box->showMessage(title, notice);
    }
}

void LobbyController::onApplicationFocus(bool focused) {
    if (focused) refresh();
}

void LobbyController::onUserVerificationDone(std::string, bool) {
    // Message and status are ignored; the labels are redrawn from the record as it stands,
    // whatever the outcome.
    UpdatePlayerData();
}

void LobbyController::UpdatePlayerData() {
    core::GameManager& gm = *core::GameManager::getInstance();
    const core::UserController& user = *gm.match().CurrentUser;
    if (Name) Name->text = user.Name;
    if (coin) coin->text = std::to_string(user.allCoins());
    if (userPic) userPic->setSprite(gm.getUserImageOrDefault(user.Avatar));
    if (gm.config().Youtube && youtubeIcon) youtubeIcon->setActive(true);
    if (gm.adverts().Ad_Running) startRoutine(loadImageAds());
}

engine::Routine LobbyController::loadImageAds() {
    core::GameManager& gm = *core::GameManager::getInstance();
    const json& adData = gm.adverts().Ad_Data;
    std::vector<core::AdClass>& pictures = gm.advertPictures().AdArray; // the carousel's own
    // The list as the backend sent it; anything but a list of entries ends the carousel here.
    const json* list = nullptr;
    if (adData.is_object()) {
        auto it = adData.find("ad");
        if (it != adData.end() && it->is_array()) list = &*it;
    }
    if (!list) co_return;
    const json urlData = *list; // a copy: a refresh may replace Ad_Data while this routine waits
    std::size_t imageCounter = 0;

    // Pictures from an earlier run are reused when there are at least as many as entries. If one
    // of five downloads failed, only four were kept, so the next run clears the list and downloads
    // all five again.
    if (pictures.size() >= urlData.size()) {
        co_await engine::WaitSeconds{1};
    } else {
        pictures.clear();
        for (std::size_t i = 0; i < urlData.size(); ++i) {
            const json& entry = urlData[i];
            const Download web = co_await fetch(*this, textMember(entry, "image"));
            resources::Sprite picture =
                web.ok ? resources::spriteFromBytes(web.body, "advert " + std::to_string(i)) : nullptr;
            // Covers a failed download as well as bytes that gave no sprite. The entry is skipped
            // and the rest still load, so positions in pictures can differ from those in urlData:
            // if entry 1 fails, entry 2 becomes picture 1.
            if (!picture) {
                log::warning("An advert picture could not be downloaded");
                if (AdImage) AdImage->setSprite(resources::loadSprite("images/user-default"));
                continue;
            }
            core::AdClass ad;
            ad.image = std::move(picture);
            ad.link = textMember(entry, "link");
            // Picture and link are added as one finished item, so a carousel running meanwhile
            // cannot pair a picture with another advert's link.
            pictures.push_back(std::move(ad));
        }
    }
    imageCounter = 0;

    engine::GameObject* carousel = AdImage ? &AdImage->gameObject() : nullptr;
    for (;;) { // the slider runs until the routine ends with the lobby
        if (carousel && !carousel->activeSelf()) carousel->setActive(true);
        // Another routine may have emptied or shortened the list meanwhile.
        if (imageCounter >= pictures.size()) co_return;
        // Valid only up to the wait below, during which another routine may rebuild the list; each
        // turn therefore checks the index and looks the entry up again.
        const core::AdClass& ad = pictures[imageCounter];
        if (AdImage) AdImage->setSprite(ad.image);
        if (carousel)
            if (auto* script = carousel->getComponent<AdScript>()) script->init(ad.link);
        // Wraps at the end: three pictures show as 0, 1, 2, 0, each for three seconds.
        if (++imageCounter == pictures.size()) imageCounter = 0;
        co_await engine::WaitSeconds{3};
    }
}

void LobbyController::LoadGameOffline() {
    core::GameManager::getInstance()->AddAction("Practice Game");
    // The match is prepared before the scene load is requested; the two-player launch has no such
    // step because its panel has already seated both players.
    prepareComputerGame();
    engine().loadSceneAsync("Board");
}

void LobbyController::LoadGameOfflineTwoPlayer() {
    core::GameManager::getInstance()->AddAction("Two Player Practice");
    // The two players' panel has seated them under their names.
    engine().loadSceneAsync("Board");
}

void LobbyController::LoadGameMultiplayerOnline() {
    core::GameManager& gm = *core::GameManager::getInstance();
    gm.AddAction("Load Online Game");
    gm.matchWriter().chooseTable(1);
    LoadMultiplayerGame();
}

void LobbyController::LoadGameMultiplayerPrivate() {
    core::GameManager::getInstance()->matchWriter().chooseTable(2);
    LoadMultiplayerGame();
}

// Leaves the table kind alone. The two launches above choose it first, 1 for online and 2 for
// private, and start relies on the kind still held from the room that ended.
void LobbyController::LoadMultiplayerGame() {
    core::GameManager& gm = *core::GameManager::getInstance();
    gm.matchWriter().playOnline();
    if (TablePricePanel) TablePricePanel->setActive(true);
}

void LobbyController::openMenuPanel() {
    if (MenuPanelObject) MenuPanelObject->setActive(true);
}

void LobbyController::openAddCoinPanel() {
    if (AddCoinPanel) AddCoinPanel->setActive(true);
}

void LobbyController::hideNotice() {
    if (NoticePanel) NoticePanel->setActive(false);
}

void LobbyController::clickOnVideo() {
    const std::string& link = core::GameManager::getInstance()->config().YouTubeLink;
    if (!link.empty()) service<browser::Browser>().openUrl(link);
}

void LobbyController::ShowRewardAd() {
    if (auto* adverts = findService<core::VideoAdverts>()) adverts->showRewardVideo();
}

// Opens the single AdURL held with the advert settings, whereas a tap handled by AdScript opens
// the link of the picture on show.
void LobbyController::ClickOnAd() {
    const std::string& link = core::GameManager::getInstance()->adverts().AdURL;
    if (!link.empty()) service<browser::Browser>().openUrl(link);
}

} // namespace talvine::lobby
