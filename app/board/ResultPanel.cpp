#include "board/ResultPanel.h"

#include "board/BoardManager.h"
#include "board/BoardScene.h"
#include "core/GameManager.h"
#include "core/Texts.h"
#include "platform/ads/FrequencyCaps.h"
#include "platform/audio/Audio.h"
#include "platform/engine/Engine.h"
#include "platform/log/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace talvine::board {

namespace texts = core::texts;

void ResultPanel::awake() {
    auto& adverts = service<ads::VideoAdsService>();
    // Listening starts before initialize, so a placement that becomes ready during that call is
    // not missed.
    holdUntilDestroyed(adverts.addListener(*this));
    adverts.initialize(gameId, false);
}

void ResultPanel::onEnable() {
    showLowered(false);
    if (TitleText) TitleText->text = "";
    if (MessageText) MessageText->text = "";
    for (ui::Image* star : Stars)
        if (star) star->setSprite(DarkStar);
    if (CoinImage) CoinImage->setSprite(DarkCoin);
    ShowAds = true;
    const bool online = core::GameManager::getInstance()->match().Multiplayer;
    if (PlayAgainButton) PlayAgainButton->setActive(!online);
    if (LobbyButton) {
        LobbyButton->position = online ? engine::Vec2{145, 304} : engine::Vec2{0, 300};
        LobbyButton->size = online ? engine::Vec2{270, 72} : engine::Vec2{400, 96};
        if (engine::GameObject* caption = LobbyButton->find("Text"))
            caption->size = {LobbyButton->size.x - 24, LobbyButton->size.y - 12};
    }
    startRoutine(startAnimation());
}

namespace {

// Does nothing when no source is set or Sound is off, so callers need no checks of their own.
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
        // Nobody won: no stars and no coin; recorded as a win or a loss is.
        if (Banner) Banner->setSprite(drawBanner);
        if (TitleText) TitleText->text = texts::result::Draw;
        co_await engine::WaitSeconds{kStep};
        if (MessageText) MessageText->text = texts::result::DrawLine;
        gm.AddAction("Game Draw");
        co_return;
    }
    const core::MatchState& match = gm.match();
    const bool userWon = match.Winner == match.CurrentUser->ID;
    const bool twoPlayers = !match.Multiplayer && match.Opponent && !match.Opponent->Bot;
    if (!userWon && !twoPlayers) {
        playIfSoundOn(LoseSound);
        if (Banner) Banner->setSprite(lossBanner);
        if (TitleText) TitleText->text = texts::result::YouLost;
        if (CoinImage) CoinImage->setSprite(DarkCoin);
        co_await engine::WaitSeconds{kStep};
        if (MessageText) MessageText->text = texts::result::LossLine;
        gm.AddAction("Game Loss");
        co_return;
    }
    playIfSoundOn(WinSound);
    if (Banner) Banner->setSprite(winBanner);
    for (ui::Image* star : Stars) {
        co_await engine::WaitSeconds{kStep};
        if (star) star->setSprite(lightStar);
    }
    const core::Seat winner = userWon ? match.CurrentUser : match.Opponent;
    // A win is the seat's on one device, where nothing is staked.
    if (TitleText)
        TitleText->text = twoPlayers ? texts::result::seatWins(match.seatName(winner)) : texts::result::YouWon;
    co_await engine::WaitSeconds{kStep};
    // Nothing is won on one device: the winner's token stands where the coin would light.
    if (CoinImage) CoinImage->setSprite(twoPlayers ? winner->TokenHolder : lightCoin);
    co_await engine::WaitSeconds{kStep};
    // The coins of a stake game are told under the message (StakeSettlement); nothing is left to take.
    if (MessageText)
        MessageText->text =
            twoPlayers ? (userWon ? texts::result::RedLine : texts::result::YellowLine) : texts::result::WinLine;
    gm.AddAction(userWon ? "Game Win" : "Game Loss");
}

void ResultPanel::toggleLowered() {
    showLowered(!lowered_);
}

void ResultPanel::showLowered(bool lowered) {
    lowered_ = lowered;
    if (Card) Card->position.y = lowered ? LoweredY : RaisedY;
    // Lowered, the dimmed cover neither hides the board nor stops taps on it (the way back is one).
    if (auto* cover = gameObject().getComponent<ui::Image>()) {
        cover->opacity = lowered ? 0.0f : 1.0f;
        cover->blocksTaps = !lowered;
    }
    if (LowerArrow) LowerArrow->rotation = lowered ? 90.0f : -90.0f; // the way the card will go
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
