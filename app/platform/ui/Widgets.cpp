// Drawing, tapping and describing of the basic widgets.
#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"
#include "platform/log/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace talvine::ui {

using render::DrawCommand;

namespace {
// The common start of a widget's drawing: the object's place and box, with the rest left at the
// command's defaults.
DrawCommand boxCommand(const engine::GameObject& o, DrawCommand::Kind kind) {
    DrawCommand c;
    c.kind = kind;
    c.transform = o.worldTransform();
    c.size = o.size;
    return c;
}
engine::Color withOpacity(engine::Color c, float opacity) {
    // Opacity scales the alpha the colour already has: 200 at 0.5 gives 100. The clamp keeps an
    // opacity above 1 from wrapping round in the byte.
    c.a = static_cast<std::uint8_t>(std::clamp(c.a * opacity, 0.0f, 255.0f));
    return c;
}

// Held down: the colour darkened.
engine::Color darkened(engine::Color c) {
    constexpr float kPressed = 0.78f;
    // Alpha is kept, so a pressed button gets darker but no more see-through: 200 becomes 156.
    return {std::uint8_t(c.r * kPressed), std::uint8_t(c.g * kPressed), std::uint8_t(c.b * kPressed), c.a};
}

// Not usable: the colour mostly drained to its grey and faded, so it reads as switched off.
engine::Color washedOut(engine::Color c) {
    constexpr float kDrain = 0.6f, kFade = 0.6f;
    // Weighted by how bright each channel looks. Pure red has a grey of 76.5, so its 255 falls to
    // 147, its zeros rise to 45 and an alpha of 255 becomes 153.
    const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    const auto mix = [&](std::uint8_t v) { return std::uint8_t(v + (grey - v) * kDrain); };
    return {mix(c.r), mix(c.g), mix(c.b), std::uint8_t(c.a * kFade)};
}

// One button at most is held in the whole app. It is not owned here, so release, disabling and the
// destructor each clear it.
Button* g_held = nullptr;

// The button whose look an object's pictures and texts take: its own, or, for a caption or icon
// that catches no taps of its own, its parent's.
const Button* lookOf(const engine::GameObject& o) {
    if (const auto* own = o.getComponent<Button>()) return own;
    for (const auto& c : o.components())
        if (c->catchesTaps()) return nullptr;
    // The direct parent alone is asked: a caption nested one level deeper keeps its own colour.
    return o.parent() ? o.parent()->getComponent<Button>() : nullptr;
}

engine::Color buttonTint(const engine::GameObject& o, engine::Color c) {
    const Button* button = lookOf(o);
    if (!button) return c;
    // The two looks add up: a button that is held while it looks disabled is washed out first,
    // then darkened.
    if (button->looksDisabled()) c = washedOut(c);
    if (button->pressed()) c = darkened(c);
    return c;
}
} // namespace

// ---- Text ----

void Text::render(render::RenderList& out) const {
    if (text.empty() || color.a == 0) return;
    DrawCommand c = boxCommand(gameObject(), DrawCommand::Kind::Text);
    c.color = buttonTint(gameObject(), color);
    c.text = text;
    c.fontSize = fontSize;
    c.minFontSize = minFontSize;
    c.bold = bold;
    c.wrap = wrap;
    c.halign = halign;
    c.valign = valign;
    out.commands.push_back(std::move(c));
}

void Text::describe(nlohmann::json& out) const {
    out["text"] = text;
}

// ---- Image ----

void Image::render(render::RenderList& out) const {
    // Opacity goes in before the button's tint, and the test below sees the final alpha, so a
    // picture faded to nothing adds no command.
    const engine::Color tint = buttonTint(gameObject(), withOpacity(color, opacity));
    if (tint.a == 0) return;
    DrawCommand c = boxCommand(gameObject(), sprite ? DrawCommand::Kind::Sprite : DrawCommand::Kind::Rect);
    c.color = tint;
    c.sprite = sprite;
    c.slice = slice;
    c.sliceScale = sliceScale;
    c.preserveAspect = preserveAspect;
    out.commands.push_back(std::move(c));
}

void Image::describe(nlohmann::json& out) const {
    out["sprite"] = spriteName();
    if (opacity < 1) out["opacity"] = opacity;
}

// ---- Button ----

Button::HandlerId Button::onClick(Handler handler) {
    handlers_.emplace_back(next_, std::move(handler));
    // Ids count up and are not reused after a removal, so an old id can't remove a newer handler.
    return next_++;
}

void Button::removeHandler(HandlerId id) {
    std::erase_if(handlers_, [&](auto& h) { return h.first == id; });
}

void Button::removeAllHandlers() {
    handlers_.clear();
}

Button::~Button() {
    if (g_held == this) g_held = nullptr;
}

void Button::press() {
    // A press on another usable button simply takes over the hold.
    if (interactable) g_held = this;
}

void Button::release() {
    if (g_held == this) g_held = nullptr;
}

bool Button::pressed() const {
    return g_held == this;
}

Button* Button::held() {
    return g_held;
}

void Button::onDisable() {
    release();
}

void Button::tap() {
    if (!interactable) return;
    const auto snapshot = handlers_; // a handler may change the list or destroy this button
    // Since the copy is walked, a handler removed by an earlier one still runs for this tap, and
    // one added now waits for the next. A handler that throws a standard exception is logged and
    // the rest still run.
    for (auto& [id, handler] : snapshot) {
        try {
            handler();
        } catch (const std::exception& e) {
            log::error(std::string("Tap handler failed: ") + e.what());
        }
    }
}

void Button::describe(nlohmann::json& out) const {
    out["interactable"] = interactable;
    if (unavailable) out["unavailable"] = true;
}

// ---- Slider ----

float Slider::clampValue(float v) const {
    // NaN would pass through std::clamp, as its comparisons are all false, so it becomes the
    // minimum.
    if (std::isnan(v)) v = min_;
    v = std::clamp(v, min_, max_);
    // Rounding can leave the range, hence the second clamp to the whole numbers inside it: in 0.5
    // to 3.5, a value of 3.5 rounds to 4 and comes back to 3.
    if (whole_) v = std::clamp(std::round(v), std::ceil(min_), std::floor(max_));
    return v;
}

void Slider::setRange(float minValue, float maxValue) {
    // A NaN bound leaves the old range as it was. Bounds given in the wrong order are swapped
    // below, because std::clamp needs min no greater than max.
    if (std::isnan(minValue) || std::isnan(maxValue)) return;
    min_ = std::min(minValue, maxValue);
    max_ = std::max(minValue, maxValue);
    value_ = clampValue(value_);
}

void Slider::setWholeNumbers(bool whole) {
    whole_ = whole;
    value_ = clampValue(value_);
}

void Slider::setValue(float v) {
    value_ = clampValue(v);
}

void Slider::render(render::RenderList& out) const {
    const auto& o = gameObject();
    DrawCommand track = boxCommand(o, trackSprite ? DrawCommand::Kind::Sprite : DrawCommand::Kind::Rect);
    track.color = trackSprite ? engine::Color::rgb(0xffffff) : trackColor;
    track.sprite = trackSprite;
    track.slice = slice;
    out.commands.push_back(track);
    const float span = max_ - min_;
    // A range of zero width would divide by zero; it counts as empty and shows just the track.
    const float fraction = span > 0 ? (value_ - min_) / span : 0;
    if (fraction <= 0) return;
    DrawCommand fill = track;
    fill.kind = fillSprite ? DrawCommand::Kind::Sprite : DrawCommand::Kind::Rect;
    fill.sprite = fillSprite;
    fill.color = fillSprite ? engine::Color::rgb(0xffffff) : fillColor;
    // The rim round the fill is 15% of the height, at most 6: a bar 20 high gets 3, one 40 high or
    // more gets 6.
    const float inset = std::min(o.size.y * 0.15f, 6.0f);
    const float width = (o.size.x - 2 * inset) * fraction;
    fill.size = {width, o.size.y - 2 * inset};
    // The fill grows from the left edge.
    fill.transform = o.worldTransform() * engine::Affine::make({-o.size.x / 2 + inset + width / 2, 0}, {1, 1}, 0);
    out.commands.push_back(fill);
}

void Slider::describe(nlohmann::json& out) const {
    out["value"] = value_;
    out["min"] = min_;
    out["max"] = max_;
}

// ---- Layout ----

void GridLayout::layout() {
    const int cols = std::max(columns, 1);
    std::vector<engine::GameObject*> shown;
    // Hidden and destroyed children take no cell, so the later ones move up to close the gap.
    for (auto& ch : gameObject().children())
        if (!ch->destroyed() && ch->activeSelf()) shown.push_back(ch.get());
    // Rounds up so a part-filled row counts: 7 children in 3 columns make 3 rows.
    const int rows = static_cast<int>((shown.size() + cols - 1) / cols);
    const float stepX = cellSize.x + spacing.x, stepY = cellSize.y + spacing.y;
    // The grid is centred on the object, and y grows downwards, so the bottom row has the largest
    // y. With 3 columns, 3 rows and steps of 100, child 0 is at (-100, 100) and child 4 at (0, 0).
    const float left = -(cols - 1) * stepX / 2, bottom = (rows - 1) * stepY / 2;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const int col = static_cast<int>(i) % cols, row = static_cast<int>(i) / cols;
        shown[i]->position = {left + col * stepX, bottom - row * stepY};
        shown[i]->size = cellSize;
    }
}

void VerticalList::scrollBy(float delta) {
    // Uses the content height of the last layout. Content of 500 in a box of 300 can scroll by
    // 200; content that fits can't scroll.
    const float maxScroll = std::max(0.0f, content_ - gameObject().size.y);
    scroll = std::clamp(scroll + delta, 0.0f, maxScroll);
}

void VerticalList::layout() {
    auto& o = gameObject();
    float total = padding;
    std::vector<engine::GameObject*> shown;
    for (auto& ch : o.children())
        if (!ch->destroyed() && ch->activeSelf()) shown.push_back(ch.get());
    // Heights are taken after scaling, with spacing between children but not before the first.
    // Heights of 40 and 60 with padding and spacing of 12 give 136 in all.
    for (std::size_t i = 0; i < shown.size(); ++i) total += shown[i]->size.y * shown[i]->scale.y + (i ? spacing : 0);
    total += padding;
    content_ = total;
    // Must come before the scroll clamp and the starting y, which both use the box height. A
    // fitted box leaves nothing to scroll.
    if (fitHeight) o.size.y = total;
    // Clamped again on each layout, since the content may have shrunk since the last scroll.
    scroll = std::clamp(scroll, 0.0f, std::max(0.0f, content_ - o.size.y));
    // The top edge is at minus half the height, and scrolling moves the children up. In the fitted
    // box of 136 the first child's centre is at -36 and the second's at 26. Only y is set; x stays
    // as the child has it.
    float y = -o.size.y / 2 + padding - scroll;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (i) y += spacing;
        const float h = shown[i]->size.y * shown[i]->scale.y;
        shown[i]->position.y = y + h / 2;
        y += h;
    }
}

} // namespace talvine::ui
