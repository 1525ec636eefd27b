#pragma once
// The stake panel: the tables the backend offers ("ONLINE" of the price list), one picked with the slider
// (or by tapping its label, or with the step controls), whether it is open and what it is about, what its
// winner takes, the coin check, and the way on to the room panel; for private tables also the way to join
// one by its code.
// A list that is empty or unreadable shows a message in place of the tables.
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace talvine::ui {
class Button;
class Slider;
class Text;
} // namespace talvine::ui

namespace talvine::online {

class TablePrice : public engine::Component {
public:
    ui::Slider* priceSlider = nullptr;
    engine::Template PriceTxt; // a label: an object whose first child is a text (and a tap button)
    engine::GameObject* PriceTxtContainer = nullptr;
    std::vector<engine::GameObject*> PriceLabel;
    std::vector<int> priceArray;
    nlohmann::json PriceTable = nlohmann::json::array(); // the readable entries of "ONLINE", in order
    ui::Text* TitlePrice = nullptr;
    ui::Text* Detail = nullptr;
    ui::Text* PlayButtonCaption = nullptr;
    engine::GameObject* PrivatePanel = nullptr;
    engine::GameObject* JoinGamePanel = nullptr;
    engine::GameObject* OnlinePanel = nullptr;
    bool isOpen = false;

    // The rest of the layout.
    ui::Text* Heading = nullptr;             // stake tables or private table
    engine::GameObject* LockSign = nullptr;  // shown while the chosen table is locked
    ui::Button* PlayButton = nullptr;        // looks unavailable while the chosen table is locked
    ui::Text* Balance = nullptr;             // the user's coins
    engine::GameObject* Tables = nullptr;    // slider, labels, stake and play button
    engine::GameObject* NoTables = nullptr;  // shown instead when the list has no readable table
    engine::GameObject* Knob = nullptr;      // drawn on the slider where it stands
    engine::GameObject* StakeNote = nullptr; // how a stake table works, for stake tables (its first text)
    ui::Text* Share = nullptr;               // the chosen stake and what its winner takes

    static constexpr float ChosenOpacity = 1.0f;
    static constexpr float OtherOpacity = 0.5f;
    static constexpr double LinkRetrySeconds = 3; // how often a link that failed for good is tried again

    void changeSilderValue();
    void playNowAction();
    void joinGameAction();
    void closeAction();
    // The step controls beside the slider, and a tap on a label.
    void step(int delta);
    void choose(int index);

    void awake() override;
    void onEnable() override;

private:
    void buildLabels();
    // The controller is asked to connect again when its link failed for good.
    void retryLink();
    // Whether the link is up; if not, the player is told and the link tried again.
    bool connectedOrRetry();
};

} // namespace talvine::online
