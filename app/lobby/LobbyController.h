#pragma once
// The lobby: the player's name, balance and picture, the notice, the advert carousel, the video
// link and the launches of the four game modes. It refreshes the user record each time it is
// shown and each time the app comes back to the foreground.
#include <memory>
#include <string>

#include "lobby/AdScript.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::lobby {

class LobbyController : public engine::Component {
public:
    ui::Text* Welcome = nullptr; // "Welcome" on the account's first visit, "Welcome back" afterwards
    ui::Text* Name = nullptr;
    ui::Text* coin = nullptr;
    ui::Text* NoticeText = nullptr;
    ui::Image* userPic = nullptr;
    ui::Image* AdImage = nullptr; // its object carries the AdScript and the tap button
    engine::GameObject* TablePricePanel = nullptr;
    engine::GameObject* MenuPanelObject = nullptr;
    engine::GameObject* AddCoinPanel = nullptr;
    engine::GameObject* NoticePanel = nullptr;
    engine::GameObject* youtubeIcon = nullptr;

    void LoadGameOffline();
    void LoadGameOfflineTwoPlayer(); // once the two players' panel has seated them
    void LoadGameMultiplayerOnline();
    void LoadGameMultiplayerPrivate();
    void LoadMultiplayerGame();
    void openMenuPanel();
    void openAddCoinPanel();
    void hideNotice();
    void clickOnVideo();
    void ShowRewardAd();
    void ShareAction() {}
    void ClickOnAd();
    void UpdatePlayerData();
    void onUserVerificationDone(std::string message, bool status);

    void onEnable() override;
    void start() override;
    void onApplicationFocus(bool focused) override;

private:
    engine::Routine loadImageAds();
    void refresh();
};

} // namespace talvine::lobby
