#pragma once
// Layout containers: they place their shown children each frame (and before every drawing).
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace talvine::ui {

// Rows of `columns` cells, filled from the lower-left: child 0 at the bottom left, then to the
// right, then the row above.
class GridLayout : public engine::Component {
public:
    int columns = 1;
    engine::Vec2 cellSize{100, 100};
    engine::Vec2 spacing{0, 0};
    void layout() override;
    void update() override { layout(); }
};

// Children stacked from the top, each at its own height, with spacing and padding. The content
// can be scrolled by `scroll` design units (0 = top).
class VerticalList : public engine::Component {
public:
    float spacing = 12;
    float padding = 12;
    float scroll = 0;
    bool fitHeight = false; // grow the object's box to the content
    float contentHeight() const { return content_; }
    void scrollBy(float delta);
    void layout() override;
    void update() override { layout(); }

private:
    float content_ = 0;
};

} // namespace talvine::ui
