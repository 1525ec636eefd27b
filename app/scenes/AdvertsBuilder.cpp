// The app-wide video advert manager and the lobby's free-coins card.
#include "ads/FreeCoin.h"
#include "ads/RewardAdManager.h"
#include "ads/VideoAdManager.h"
#include "core/Texts.h"
#include "platform/settings/Settings.h"
#include "scenes/LobbyPanels.h"
#include "scenes/Scenes.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

void addVideoAdverts(engine::Scene& scene) {
    // The id is assigned after addComponent returns, so VideoAdManager cannot read it in its
    // constructor.
    scene.createRoot("VideoAdManager").addComponent<ads::VideoAdManager>().gameId =
        settings::Settings::current().videoAdsGameId;
}

GameObject& buildFreeCoinPanel(GameObject& parent) {
    const settings::Settings& settings = settings::Settings::current();
    Popup p = popup(parent, "FreeCoinPanel", texts::freeCoins::Title, {600, 700});
    kit::picture(p.card, "Coin", "images/coin-on", {0, -170}, {150, 150});
    kit::label(p.card, "Info", texts::freeCoins::Info, {0, -30}, {520, 110}, 30, kit::palette::textOnLight);

    GameObject& video =
        kit::button(p.card, "WatchVideo", texts::freeCoins::WatchVideo, {0, 100}, {440, 100}, kit::ButtonStyle::Orange);
    video.find("Text")->position.x = 30;
    kit::picture(video, "Icon", "images/icon-video", {-160, -3}, {58, 58});
    // FreeCoin sits on the button's own object and no press handler is set for it here, unlike the
    // advert button below.
    video.addComponent<ads::FreeCoin>().gameId = settings.videoAdsGameId;

    GameObject& advert =
        kit::button(p.card, "WatchAdvert", texts::freeCoins::WatchAdvert, {0, 225}, {440, 100}, kit::ButtonStyle::Blue);
    advert.find("Text")->position.x = 30;
    kit::picture(advert, "Icon", "images/icon-play", {-160, -3}, {58, 58});
    // The reward manager sits on the cover and is given its button through PlayButton. The handler
    // refers to the component, so it must live as long as the button, which is inside the same
    // cover.
    auto& reward = p.cover.addComponent<ads::RewardAdManager>();
    reward.adUnitId = settings.rewardedAdUnitId;
    reward.PlayButton = advert.getComponent<ui::Button>();
    reward.PlayButton->onClick([&reward] { reward.Show(); });

    // p is a local of this function, so the close handler captures the cover object rather than p,
    // which is gone by the time of a press.
    GameObject& cover = p.cover;
    p.close.getComponent<ui::Button>()->onClick([&cover] { cover.setActive(false); });
    cover.setActive(false);
    return cover;
}

} // namespace talvine::scenes
