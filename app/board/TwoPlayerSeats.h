#pragma once
// The two seats of a game on one device, named on the way in: the fields offer the names played last (kept
// in the stored preferences), or for red the user's own name; a seat left unnamed goes by its colour. The
// scene shows it before the game and opens the board once the players are seated.
#include "core/Texts.h"
#include "platform/engine/Component.h"

namespace talvine::ui {
class InputField;
} // namespace talvine::ui

namespace talvine::board {

class TwoPlayerSeats : public engine::Component {
public:
    ui::InputField* RedName = nullptr;
    ui::InputField* YellowName = nullptr;

    static constexpr const char* RedNameKey = "SEAT_RED";
    static constexpr const char* YellowNameKey = "SEAT_YELLOW";
    static constexpr const char* RedSeat = core::texts::twoPlayers::Red; // a name left empty
    static constexpr const char* YellowSeat = core::texts::twoPlayers::Yellow;
    static constexpr int MaxNameLength = 14; // what a seat's plate holds

    // Remembers the names, seats the two players and closes; the scene then opens the board.
    void seat();
    void close();

    void onEnable() override;
};

} // namespace talvine::board
