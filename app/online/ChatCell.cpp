#include "online/ChatCell.h"

#include <algorithm>
#include <cmath>

#include "core/Texts.h"
#include "platform/engine/GameObject.h"
#include "platform/ui/Text.h"

namespace talvine::online {

namespace {
constexpr float kCharWidth = 12.5f; // at the line's font size, on average
constexpr float kLineHeight = 30;
constexpr float kPadding = 36;
constexpr int kMaxLines = 6; // a longer text shrinks to fit
constexpr int kEmoteFontSize = 36;

std::size_t characters(const std::string& utf8) {
    return static_cast<std::size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}
} // namespace

void ChatCell::updateUI(const std::string&, const std::string& text) {
    const auto& emotes = core::texts::chat::Emotes;
    // An emote alone on its line is shown large, as the palette shows it.
    const bool emote = std::find(emotes.begin(), emotes.end(), text) != emotes.end();
    if (playerText) {
        playerText->text = text;
        if (emote) playerText->fontSize = kEmoteFontSize;
    }
    if (!Bubble) return;
    engine::GameObject& line = gameObject();
    const float widest = line.size.x * 0.75f;
    const float perLine = std::max(1.0f, (widest - kPadding) / kCharWidth);
    const float chars = float(std::max<std::size_t>(1, characters(text)));
    const int lines = std::clamp(static_cast<int>(std::ceil(chars / perLine)), 1, kMaxLines);
    // Whole, even sizes keep the bubble's pieces on whole pixels (no seams between them).
    const float width = 2 * std::round(std::clamp(chars * kCharWidth + kPadding, 90.0f, widest) / 2);
    const float height = lines * kLineHeight + 26;
    Bubble->size = {width, height};
    Bubble->position.x = std::round((line.size.x - width) / 2) * (mine ? 1.0f : -1.0f);
    line.size.y = height;
    if (playerText) playerText->gameObject().size = {width - kPadding + 8, height - 14};
}

} // namespace talvine::online
