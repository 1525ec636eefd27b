#pragma once
// Where the mouse points over the board, the disc the turn player would drop shows faintly in the cell it
// would land in. Only while the board takes input there: a panel over the board, the computer's turn, a disc
// still falling or a finished game show nothing. A touch screen has no pointer, so nothing shows there.
#include "platform/engine/Component.h"

namespace talvine::ui {
class Image;
} // namespace talvine::ui

namespace talvine::board {

class BoardManager;

class HoverPreview : public engine::Component {
public:
    static constexpr float Opacity = 0.6f;

    const BoardManager* board = nullptr;
    ui::Image* Ghost = nullptr; // laid over the grid, where the cells lie

    // The column previewed, -1 while nothing is.
    int column() const { return column_; }

    void update() override;

private:
    void hide();
    int column_ = -1;
};

} // namespace talvine::board
