#pragma once
// The waiting window of a stake table: the user's picture and name beside the opponent's, and while no
// opponent is known a random avatar every half second with "Searching...". It shows how long the search has
// run; each time it has run WaitSeconds more without an opponent, it offers to keep waiting or to leave
// (the leave control is the room panel's).
#include <string>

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
    ui::Text* Stake = nullptr;             // the table's stake and what its winner takes
    ui::Text* Elapsed = nullptr;           // how long the search has run
    engine::GameObject* TimeOut = nullptr; // the offer to keep waiting or leave
    double WaitSeconds = 60;               // a setting (opponent_wait_seconds)

    static constexpr double RefreshSeconds = 0.5;

    void refresh();
    // The offer is declined: it comes again after another WaitSeconds.
    void keepWaiting();

    void onEnable() override;
    void update() override;

private:
    double shownAt_ = 0;
    double offerAt_ = 0;
};

} // namespace talvine::online
