#pragma once
// Builders for the lobby's panels and the shared pieces other screens use: the pop-up card, the
// loading icon, the menu and the settings. Positions are relative to the parent's centre.
#include <functional>
#include <string>
#include <string_view>

#include "platform/engine/Engine.h"
#include "scenes/UiKit.h"

namespace talvine::lobby {
class MenuPanel;
}

namespace talvine::scenes {

// A pop-up: a dimmed full-screen cover (the object to show and hide) holding a cream card with a
// title ribbon and a round close button in its upper right corner (bind its ui::Button), which the
// back key taps too.
struct Popup {
    engine::GameObject& cover;
    engine::GameObject& card;
    engine::GameObject& close;
};
Popup popup(engine::GameObject& parent, const std::string& name, const std::string& title, engine::Vec2 cardSize);

// A spinning loading icon (a LoadingPanel turning its "Icon" child); shown when built.
engine::GameObject& loadingIcon(engine::GameObject& parent, engine::Vec2 position, float size = 110);

// A page button of a scrolling list at x in parent: a blue button with the arrow turned by turn degrees.
engine::GameObject& pageButton(engine::GameObject& parent, const std::string& name, float x, float turn);

// One figure of a player's record on a light tile ("Value" large over "Caption"); returns the value.
ui::Text* statTile(engine::GameObject& card, const std::string& name, std::string_view caption, engine::Vec2 position,
                   float width);
// The short rules ("HowToPlay", hidden when built; lobby::HowToPlay): before the first game, and from the
// settings, which find it by name under the same parent.
engine::GameObject& buildHowToPlay(engine::GameObject& parent);
// Opens a game through the rules under root the first time (at once when they were seen, or root has none).
void rulesBeforeGame(engine::GameObject& root, std::function<void()> open);

// The settings panel ("SettingPanel", hidden when built).
engine::GameObject& buildSettingsPanel(engine::GameObject& parent);
// The lobby menu ("MenuPanel", hidden when built); the caller sets its five sub-panels.
lobby::MenuPanel& buildMenuPanel(engine::GameObject& parent);
// The free-coins card ("FreeCoinPanel", hidden when built): a rewarded video and a rewarded advert.
engine::GameObject& buildFreeCoinPanel(engine::GameObject& parent);

// The avatar chooser ("AvatarPage", an account::AvatarPanel over the avatars; hidden when built);
// chosen, when given, hears each choice too.
engine::GameObject& buildAvatarChooser(engine::GameObject& root,
                                       const std::function<void(const std::string&)>& chosen = nullptr);
// The leaderboard ("LeaderboardPanel", a lobby::LeaderboardPanel; hidden when built).
engine::GameObject& buildLeaderboardPanel(engine::GameObject& parent);
// The player's profile ("ProfilePanel", a lobby::ProfilePanel with its own avatar chooser; hidden when built).
engine::GameObject& buildProfilePanel(engine::GameObject& parent);

// Panels other parts of the app build, each hidden when built and named as the lobby and menu
// refer to them.
engine::GameObject& buildTablePricePanel(engine::GameObject& parent);  // "TablePricePanel" (online)
engine::GameObject& buildAddCashPanel(engine::GameObject& parent);     // "AddCashPanel" (wallet)
engine::GameObject& buildWithdrawPanel(engine::GameObject& parent);    // "WithDrawPanel" (wallet)
engine::GameObject& buildTransactionPanel(engine::GameObject& parent); // "TransactionPanel" (wallet)

} // namespace talvine::scenes
