#pragma once
// A picture (or a plain colour when there is no sprite) filling the object's box.
#include "platform/engine/Component.h"
#include "platform/render/RenderList.h"
#include "platform/resources/Sprite.h"

namespace talvine::ui {

class Image : public engine::Component {
public:
    Image() = default;
    explicit Image(resources::Sprite s, engine::Color c = engine::Color::rgb(0xffffff))
        : sprite(std::move(s)), color(c) {}

    resources::Sprite sprite; // empty: draws a rectangle of `color` (unless color is fully transparent)
    engine::Color color = engine::Color::rgb(0xffffff);
    float opacity = 1; // multiplies color's alpha
    render::Slice slice;
    float sliceScale = 1;
    bool preserveAspect = false;
    bool blocksTaps = false; // a panel background: taps on it go nowhere instead of falling through

    void setSprite(resources::Sprite s) { sprite = std::move(s); }
    std::string spriteName() const { return sprite ? sprite->name : std::string(); }

    void render(render::RenderList& out) const override;
    bool catchesTaps() const override { return blocksTaps; }
    void describe(nlohmann::json& out) const override;
};

} // namespace talvine::ui
