#pragma once
// Keeps the chat list (an object with a ui::VerticalList, added before this) at its newest line, unless
// the player scrolled back, and hides the lines that do not lie wholly inside the list's box.
#include "platform/engine/Component.h"

namespace talvine::online {

class ChatScroll : public engine::Component {
public:
    // Back to the newest line (a line was added).
    void follow();

    void layout() override;
    void update() override { layout(); }

private:
    bool follow_ = true;
    float lastScroll_ = 0;
};

} // namespace talvine::online
