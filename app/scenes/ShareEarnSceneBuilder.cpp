// The share-and-earn page: the referral text, the player's code, the share button and the way back,
// with a banner at the bottom and the page's video placement, which the frequency caps never fill.
#include "ads/AdManager.h"
#include "ads/BannerAdmanager.h"
#include "core/Texts.h"
#include "lobby/ShareEarnScript.h"
#include "platform/ads/FrequencyCaps.h"
#include "platform/resources/Resources.h"
#include "platform/settings/Settings.h"
#include "scenes/Scenes.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

namespace texts = core::texts;

using engine::GameObject;

namespace {
constexpr engine::Color kConfirm = engine::Color::rgb(0x1f9d55);
} // namespace

void buildShareEarn(engine::Scene& scene) {
    addAppWideObjects(scene);
    GameObject& root = kit::canvas(scene);
    // The script is added before the widgets because their handlers capture it and its text fields
    // are filled as the labels are made.
    auto& script = root.addComponent<lobby::ShareEarnScript>();

    GameObject& back = kit::iconButton(root, "Back", "images/icon-back", {-296, -574}, 84);
    back.getComponent<ui::Button>()->onClick([&script] { script.backAction(); });
    kit::label(root, "Title", texts::menu::ShareEarn, {0, -574}, {440, 70}, 48, kit::palette::gold, true);

    GameObject& card = kit::panel(root, "Card", {0, -40}, {640, 860});
    GameObject& disc = kit::picture(card, "Disc", "images/button-blue", {0, -300}, {170, 170});
    disc.getComponent<ui::Image>()->slice = {32, 32, 32, 32};
    kit::picture(disc, "Icon", "images/icon-share", {0, -4}, {110, 110});
    kit::label(card, "Heading", texts::shareEarn::Heading, {0, -175}, {560, 56}, 40, kit::palette::textOnLight, true);
    // Built empty: the script writes the referral text here, and the code into codeText, through
    // these pointers.
    script.shareText = kit::label(card, "ReferralText", "", {0, -75}, {560, 140}, 28, kit::palette::textOnLight)
                           .getComponent<ui::Text>();
    kit::label(card, "CodeLabel", texts::shareEarn::CodeLabel, {0, 30}, {560, 40}, 26, kit::palette::textMuted);
    // The code sits in a picture of an input field but has no input component, so it can be read
    // and not edited.
    GameObject& pill = card.addChild("Code");
    pill.position = {0, 100};
    pill.size = {380, 96};
    pill.addComponent<ui::Image>(resources::loadSprite("images/input-field")).slice = {24, 24, 24, 24};
    script.codeText =
        kit::label(pill, "Text", "", {0, 0}, {340, 70}, 44, kit::palette::textOnLight, true).getComponent<ui::Text>();

    GameObject& share =
        kit::button(card, "Share", texts::shareEarn::Share, {0, 250}, {460, 110}, kit::ButtonStyle::Green, 34);
    // The caption moves 36 to the right to clear the icon, which spans -202 to -138 in a button
    // whose left edge is at -230.
    share.find("Text")->position.x = 36;
    kit::picture(share, "Icon", "images/icon-share", {-170, -3}, {64, 64});
    share.getComponent<ui::Button>()->onClick([&script] { script.ShareApp(); });
    GameObject& copied = kit::label(card, "Copied", texts::shareEarn::Copied, {0, 348}, {580, 44}, 26, kConfirm, true);
    // Hidden until the script switches it on through copied, so the note does not appear before
    // the share button is used.
    copied.setActive(false);
    script.copied = &copied;

    const settings::Settings& settings = settings::Settings::current();
    // AdManager takes the banner's unit id. The component is not needed here again; it stays with
    // its "BannerAd" object.
    root.addChild("BannerAd").addComponent<ads::AdManager>().adUnitId = settings.bannerAdUnitId;
    // Despite its name, BannerAdmanager carries the video placement on this page: it gets the
    // video game id and the SharePage slot, while the banner is the AdManager above.
    auto& video = root.addChild("VideoAd").addComponent<ads::BannerAdmanager>();
    video.gameId = settings.videoAdsGameId;
    video.slot = ads::slot::SharePage;
}

} // namespace talvine::scenes
