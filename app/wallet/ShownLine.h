#pragma once
// A line of text that is shown only while it says something (a hint, a notice).
#include <string>

#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace talvine::wallet {

inline void showLine(ui::Text* line, const std::string& text) {
    if (!line) return;
    line->text = text;
    line->gameObject().setActive(!text.empty());
}

} // namespace talvine::wallet
