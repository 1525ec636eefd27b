// The rematch on the online result panel: its holder listens from the game's start, its button and line sit
// on the panel's card (beside and above "Back to Lobby").
#include "core/Texts.h"
#include "online/RematchOffer.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "scenes/OnlinePanels.h"
#include "scenes/UiKit.h"

namespace talvine::scenes {

using engine::GameObject;

void buildRematchOffer(GameObject& root, GameObject& resultPanel) {
    GameObject& holder = root.addChild("RematchOffer");
    holder.size = {0, 0};
    auto& offer = holder.addComponent<online::RematchOffer>();
    GameObject& card = *resultPanel.find("Card");
    offer.Panel = &resultPanel;
    GameObject& button = kit::button(card, "Rematch", std::string(core::texts::RematchButton), {-145, 304}, {270, 72},
                                     kit::ButtonStyle::Orange, 30);
    button.getComponent<ui::Button>()->onClick([&offer] { offer.accept(); });
    offer.Button = &button;
    offer.Caption = button.find("Text")->getComponent<ui::Text>();
    offer.Status = kit::label(card, "RematchStatus", "", {0, 249}, {540, 30}, 26, kit::palette::textOnLight, true)
                       .getComponent<ui::Text>();
    button.setActive(false);
}

} // namespace talvine::scenes
