#pragma once
// Tells the user the outcome with a short animation, records it as a usage action, shows one video
// advert per showing and leads back to the lobby. Two players on one device are told which seat won. The
// panel can be lowered, to look at the final position, and raised again.
#include <string>
#include <vector>

#include "platform/ads/VideoAds.h"
#include "platform/engine/Component.h"
#include "platform/resources/Sprite.h"

namespace talvine::audio {
class AudioSource;
} // namespace talvine::audio

namespace talvine::ui {
class Image;
class Text;
} // namespace talvine::ui

namespace talvine::board {
class BoardManager;

class ResultPanel : public engine::Component, public ads::VideoAdsListener {
public:
    std::vector<ui::Image*> Stars;
    resources::Sprite lightStar, DarkStar;
    ui::Image* CoinImage = nullptr;
    resources::Sprite lightCoin, DarkCoin;
    ui::Text* TitleText = nullptr;
    ui::Text* MessageText = nullptr;
    std::string gameId;
    std::string myPlacementId = "video";
    bool ShowAds = false;
    // The board of this screen, to tell a draw from a loss and to play again.
    BoardManager* board = nullptr;
    // "Play again", shown after games on this device only.
    engine::GameObject* PlayAgainButton = nullptr;
    // "Back to Lobby": under "Play again" on this device, beside the rematch online.
    engine::GameObject* LobbyButton = nullptr;
    // Played with the outcome when Sound is on.
    audio::AudioSource* WinSound = nullptr;
    audio::AudioSource* LoseSound = nullptr;
    // The banner behind the title and its three pictures (win, loss, draw).
    ui::Image* Banner = nullptr;
    resources::Sprite winBanner, lossBanner, drawBanner;
    // The card, moved down so only its top shows while lowered, and the arrow of the control that does it.
    engine::GameObject* Card = nullptr;
    engine::GameObject* LowerArrow = nullptr;
    static constexpr float RaisedY = 20;
    static constexpr float LoweredY = 800;

    void backToLobby();
    // Another game against the same opponent, the other side starting; offline only.
    void playAgain();
    // Lowers a raised panel, raises a lowered one.
    void toggleLowered();
    bool lowered() const { return lowered_; }

    void awake() override;
    void onEnable() override;

    void OnVideoAdsReady(const std::string& placement) override;
    void OnVideoAdsDidError(const std::string&) override {}
    void OnVideoAdsDidStart(const std::string&) override {}
    void OnVideoAdsDidFinish(const std::string& placement, ads::ShowResult result) override;

private:
    engine::Routine startAnimation();
    void showLowered(bool lowered);
    bool lowered_ = false;
};

} // namespace talvine::board
