#pragma once
// The waiting window of a stake table: the user's picture and name beside the opponent's, and while no
// opponent is known a random avatar every half second with "Seaching".
#include "platform/engine/Component.h"

namespace talvine::ui {
class Image;
class Text;
} // namespace talvine::ui

namespace talvine::online {

class OpponentSearchingWindow : public engine::Component {
public:
    ui::Image* PlayerImage = nullptr;
    ui::Text* PlayerName = nullptr;
    ui::Image* OpponentImage = nullptr;
    ui::Text* OpponentName = nullptr;
    ui::Text* Stake = nullptr; // the table's stake

    static constexpr double RefreshSeconds = 0.5;

    void refresh();
    void onEnable() override;
};

} // namespace talvine::online
