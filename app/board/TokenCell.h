#pragma once
// One cell of the board: shows a token or the blank picture, takes the tap that chooses its
// column, and carries the cell state the rules read.
#include "board/CellState.h"
#include "platform/engine/Component.h"
#include "platform/engine/Event.h"
#include "platform/resources/Sprite.h"

namespace talvine::ui {
class Image;
} // namespace talvine::ui

namespace talvine::board {

class TokenCell : public engine::Component, public CellState {
public:
    // A column was chosen offline: (column, token sprite, ID of the player who drops it).
    static inline engine::Event<int, resources::Sprite, int> onSelectColumn;

    int row = 0;
    int column = 0;
    engine::GameObject* SelectedCircle = nullptr; // mark of a winning cell
    ui::Image* TokenImage = nullptr;
    engine::GameObject* Glow = nullptr; // highlight of the last move

    void initCell(int row, int column);
    void UpdateColor(const resources::Sprite& sprite);
    void UpdateColor(const resources::Sprite& sprite, int player);
    void startAnimation();
    void stopAnimation();
    void setWinner();
    void clickOnCell();
    void onGameOver();

    void onEnable() override;
    void describe(nlohmann::json& out) const override;
};

} // namespace talvine::board
