#pragma once
// One line of the chat list: a bubble holding the text, as tall as the text needs.
#include <string>

#include "platform/engine/Component.h"

namespace talvine::ui {
class Text;
}

namespace talvine::online {

class ChatCell : public engine::Component {
public:
    ui::Text* playerText = nullptr;
    engine::GameObject* Bubble = nullptr; // sized to the text; its side of the line is set by the layout
    bool mine = false;                    // the user's line (the bubble keeps to the right)

    // Shows text; the sender's name is not shown.
    void updateUI(const std::string& name, const std::string& text);
};

} // namespace talvine::online
