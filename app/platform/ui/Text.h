#pragma once
// A text in the object's box: font size, colour, bold, alignment, wrapping, optional shrink-to-fit.
#include <string>

#include "platform/engine/Component.h"
#include "platform/render/RenderList.h"

namespace talvine::ui {

class Text : public engine::Component {
public:
    Text() = default;
    explicit Text(std::string t, int size = 28, engine::Color c = engine::Color::rgb(0xffffff))
        : text(std::move(t)), fontSize(size), color(c) {}

    std::string text;
    int fontSize = 28;
    engine::Color color = engine::Color::rgb(0xffffff);
    bool bold = false;
    bool wrap = true;
    int minFontSize = 0; // > 0: shrink down to this size when the text does not fit
    render::HAlign halign = render::HAlign::Center;
    render::VAlign valign = render::VAlign::Middle;

    void render(render::RenderList& out) const override;
    void describe(nlohmann::json& out) const override;
};

} // namespace talvine::ui
