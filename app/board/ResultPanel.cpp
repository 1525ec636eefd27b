#include "board/ResultPanel.h"

#include "board/BoardManager.h"
#include "board/BoardScene.h"
#include "core/GameManager.h"
#include "platform/ads/FrequencyCaps.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::board {

void ResultPanel::awake() {
    auto& adverts = service<ads::VideoAdsService>();
    holdUntilDestroyed(adverts.addListener(*this));
    adverts.initialize(gameId, false);
}

void ResultPanel::onEnable() {
    if (TitleText) TitleText->text = "";
    if (MessageText) MessageText->text = "";
    for (ui::Image* star : Stars)
        if (star) star->setSprite(DarkStar);
    if (CoinImage) CoinImage->setSprite(DarkCoin);
    ShowAds = true;
    if (PlayAgainButton) PlayAgainButton->setActive(!core::GameManager::getInstance()->match().Multiplayer);
    startRoutine(startAnimation());
}

namespace {
void playIfSoundOn(audio::AudioSource* source) {
    if (!source || !core::GameManager::getInstance()->Sound()) return;
    try {
        source->play();
    } catch (...) {
        // A sound that cannot play leaves the panel as it is.
    }
}
} // namespace

engine::Routine ResultPanel::startAnimation() {
    core::GameManager& gm = *core::GameManager::getInstance();
    constexpr double kStep = 0.1;
    if (board && board->drawn()) {
        // Nobody won: no stars, no coin, and no outcome is reported.
        if (Banner) Banner->setSprite(drawBanner);
        if (TitleText) TitleText->text = "Draw Match";
        co_await engine::WaitSeconds{kStep};
        if (MessageText) MessageText->text = "Nobody wins this time.\nPlay again!";
        co_return;
    }
    if (gm.match().Winner != gm.match().CurrentUser->ID) {
        playIfSoundOn(LoseSound);
        if (Banner) Banner->setSprite(lossBanner);
        if (TitleText) TitleText->text = "You Loss!";
        if (CoinImage) CoinImage->setSprite(DarkCoin);
        co_await engine::WaitSeconds{kStep};
        if (MessageText) MessageText->text = "Practice makes a man perfect.";
        gm.AddAction("Game Loss");
        co_return;
    }
    playIfSoundOn(WinSound);
    if (Banner) Banner->setSprite(winBanner);
    for (ui::Image* star : Stars) {
        co_await engine::WaitSeconds{kStep};
        if (star) star->setSprite(lightStar);
    }
    if (TitleText) TitleText->text = "You Won";
    co_await engine::WaitSeconds{kStep};
    if (CoinImage) CoinImage->setSprite(lightCoin);
    co_await engine::WaitSeconds{kStep};
    if (MessageText) MessageText->text = gm.match().Opponent->Bot ? "You won the match" : "Please take your reward";
    gm.AddAction("Game Win");
}

void ResultPanel::OnVideoAdsReady(const std::string& placement) {
    if (placement != myPlacementId || !ShowAds) return;
    ShowAds = false;
    service<ads::VideoAdsService>().show(myPlacementId, ads::slot::MatchEnd);
}

void ResultPanel::OnVideoAdsDidFinish(const std::string&, ads::ShowResult result) {
    if (result == ads::ShowResult::Failed) log::warning("The ad did not finish due to an error.");
}

void ResultPanel::playAgain() {
    if (!board || core::GameManager::getInstance()->match().Multiplayer) return;
    ShowAds = false; // no advert comes up over the next game
    gameObject().setActive(false);
    board->playAgain();
}

void ResultPanel::backToLobby() {
    leaveBoardForLobby("Load 2");
}

} // namespace talvine::board
