// The player's profile: the avatar (a tap opens the chooser), the name field with Save and the line
// that tells the answer, the record of their games in tiles, the loading icon and the strip that says
// the record did not come (with a retry).
#include "core/Texts.h"
#include "lobby/ProfilePanel.h"
#include "platform/resources/Resources.h"
#include "platform/ui/Button.h"
#include "protocol/PlayerNames.h"
#include "scenes/LobbyPanels.h"

namespace talvine::scenes {

using engine::GameObject;
namespace profileTexts = core::texts::profile;

namespace {
// Builds the player's own profile panel, and the statistic tile that the opponent's profile uses
// too. The panel's ProfilePanel component sits on the popup's cover; buttons call it, and it holds
// pointers to the parts it updates. The avatar chooser is a child of the same cover and reports
// the picked name back to the component. Everything is built first and the cover hidden last, so
// the panel appears once something activates it by name.
constexpr engine::Color kStatTile = engine::Color::rgb(0xe9d9bd);
} // namespace

// Returns the text of the value, which shows a dash until the caller's component writes a number.
// The caption is fixed. Texts are 20 narrower than the tile, so a 284 wide tile gives them 264,
// and a long value shrinks from 40 down to 24 before it runs out of room.
ui::Text* statTile(GameObject& card, const std::string& name, std::string_view caption, engine::Vec2 position,
                   float width) {
    GameObject& tile = card.addChild(name);
    tile.position = position;
    tile.size = {width, 108};
    tile.addComponent<ui::Image>(resources::loadSprite("images/input-field"), kStatTile).slice = {24, 24, 24, 24};
    auto* value = kit::label(tile, "Value", "-", {0, -16}, {width - 20, 52}, 40, kit::palette::textOnLight, true)
                      .getComponent<ui::Text>();
    value->wrap = false;
    value->minFontSize = 24;
    kit::label(tile, "Caption", std::string(caption), {0, 32}, {width - 20, 34}, 22, kit::palette::textMuted, true);
    return value;
}

GameObject& buildProfilePanel(GameObject& parent) {
    Popup p = popup(parent, "ProfilePanel", std::string(profileTexts::Title), {640, 1080});
    auto& panel = p.cover.addComponent<lobby::ProfilePanel>();

    GameObject& avatar = kit::picture(p.card, "Avatar", "images/user-default", {0, -382}, {150, 150});
    avatar.addComponent<ui::Button>().onClick([&panel] { panel.chooseAvatar(); });
    panel.AvatarImage = avatar.getComponent<ui::Image>();
    kit::label(p.card, "AvatarHint", std::string(profileTexts::ChangeAvatar), {0, -286}, {500, 34}, 22,
               kit::palette::textMuted);

    GameObject& field =
        kit::inputField(p.card, "Name", std::string(profileTexts::NamePlaceholder), {-84, -210}, {400, 84});
    panel.Name = field.getComponent<ui::InputField>();
    // The limit comes from the protocol's constant, so the field and the protocol agree on the
    // longest name.
    panel.Name->characterLimit = static_cast<int>(protocol::profile::MaxName);
    panel.Name->limitNote = std::string(profileTexts::NameLimitNote);
    GameObject& save = kit::button(p.card, "Save", std::string(profileTexts::Save), {204, -210}, {160, 84},
                                   kit::ButtonStyle::Green, 32);
    save.getComponent<ui::Button>()->onClick([&panel] { panel.save(); });
    panel.SaveButton = save.getComponent<ui::Button>();
    GameObject& message = kit::label(p.card, "Message", "", {0, -134}, {580, 56}, 24, kit::palette::textOnLight, true);
    // Hidden while empty; the component gets the text and can reach its object to show an answer
    // after a save.
    message.setActive(false);
    panel.Message = message.getComponent<ui::Text>();

    // Captions, names and positions are parallel lists, and their order is also the order of
    // panel.Stats. A change to one needs the same change to the others.
    const std::string_view captions[] = {profileTexts::Rating,  profileTexts::Games, profileTexts::Wins,
                                         profileTexts::Losses,  profileTexts::Draws, profileTexts::LongestStreak,
                                         profileTexts::CoinsWon};
    const char* const names[] = {"Rating", "Games", "Wins", "Losses", "Draws", "LongestStreak", "CoinsWon"};
    // Two columns; the streak, whose caption is long, takes a row of its own at the foot.
    const engine::Vec2 at[] = {{-146, -36}, {146, -36}, {-146, 84}, {146, 84}, {-146, 204}, {0, 324}, {146, 204}};
    // The loop follows the size of Stats, so each list needs at least that many items. Index 5,
    // the streak, goes to the foot at 580 wide; index 6, the coins won, goes back up to the right
    // column at 284 wide.
    for (std::size_t i = 0; i < panel.Stats.size(); ++i)
        panel.Stats[i] = statTile(p.card, names[i], captions[i], at[i], i == 5 ? 580 : 284);

    GameObject& loading = loadingIcon(p.card, {0, 84}, 100);
    loading.setActive(false);
    panel.loading = &loading;
    // The strip covers 392 to 496, just below the streak tile, which ends at 378, so the tiles
    // stay visible while it is up.
    GameObject& problem = kit::panel(p.card, "Problem", {0, 444}, {600, 104}, true);
    kit::label(problem, "Text", "", {-80, -2}, {400, 90}, 24, kit::palette::textOnDark);
    GameObject& retry = kit::button(problem, "Retry", std::string(profileTexts::Retry), {206, -2}, {160, 72},
                                    kit::ButtonStyle::Orange, 28);
    retry.getComponent<ui::Button>()->onClick([&panel] { panel.retry(); });
    problem.setActive(false);
    panel.Problem = &problem;

    // Under the cover, not the parent, so the chooser lies over the card and goes away with the
    // profile. A pick arrives as the avatar's object name, such as "Avatar (6)".
    panel.AvatarPage =
        &buildAvatarChooser(p.cover, [&panel](const std::string& chosen) { panel.onSelectAvatar(chosen); });
    // The cross asks the component to go back instead of hiding the cover directly.
    p.close.getComponent<ui::Button>()->onClick([&panel] { panel.back(); });
    p.cover.setActive(false);
    return p.cover;
}

} // namespace talvine::scenes
