#pragma once
// Scrolling for the history's list (an object with a ui::VerticalList, added before this): rows
// that do not lie wholly inside the list's box hide their content (each row's first child), so
// nothing is drawn outside the list, and the page buttons move the list by whole rows. The mouse
// wheel scrolls the list as well. Shows which rows are in view ("4-9 of 23"); the page buttons
// show only while there is something to scroll.
#include "platform/engine/Component.h"
#include "platform/ui/Button.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Text.h"

namespace talvine::wallet {

class HistoryScroll : public engine::Component {
public:
    ui::Button* up = nullptr;
    ui::Button* down = nullptr;
    ui::Text* range = nullptr;

    void pageUp();
    void pageDown();
    void toTop();

    void layout() override;
    void update() override { layout(); }

private:
    ui::VerticalList* list() const;
    float page() const; // the height of the rows that fit, in whole rows
};

} // namespace talvine::wallet
