/*
 * Builds the widgets that the screens are put together from. Most builders add a named child to
 * the parent they are given, place it, attach the components that make up its look and return it
 * by reference, so the caller can add children or fetch a component to set further. The canvas
 * builders differ: one creates a scene root and the other resizes a root that exists. Buttons come
 * without an action, which the caller attaches through onClick or onTap.
 */
#include "scenes/UiKit.h"

#include "platform/render/Frame.h"
#include "platform/resources/Resources.h"

namespace talvine::scenes::kit {

using engine::GameObject;

// Returns string literals, so the pointer stays valid for the whole run and needs no freeing.
const char* buttonSprite(ButtonStyle style) {
    switch (style) {
    case ButtonStyle::Green:
        return "images/button-green";
    case ButtonStyle::Blue:
        return "images/button-blue";
    case ButtonStyle::Red:
        return "images/button-red";
    case ButtonStyle::Orange:
        return "images/button-orange";
    case ButtonStyle::Grey:
        return "images/button-grey";
    }
    // Reached just for a value outside the named styles, such as one cast from a number; without
    // it the function would end with no return value.
    return "images/button-green";
}

namespace {
// Widths of the edge strips passed as slices, in the order of the two looks: cards and buttons,
// then input fields.
constexpr int kCardBorder = 32;
constexpr int kFieldBorder = 24;

// Hands back the same object, so a builder can add a child, place it and keep the reference in one
// expression.
GameObject& place(GameObject& o, engine::Vec2 position, engine::Vec2 size) {
    o.position = position;
    o.size = size;
    return o;
}

void sliced(ui::Image& image, int border) {
    image.slice = {border, border, border, border};
}
} // namespace

GameObject& canvas(engine::Scene& scene, const std::string& background) {
    GameObject& root = scene.createRoot("Canvas");
    // A root is placed by its centre in screen units, so half the design size puts its middle at
    // (360, 640) on a 720 x 1280 screen. Children then count from that point.
    place(root, {render::kDesignWidth / 2.0f, render::kDesignHeight / 2.0f},
          {float(render::kDesignWidth), float(render::kDesignHeight)});
    // An empty name gives a root without a picture, for a scene that needs no background.
    if (!background.empty()) root.addComponent<ui::Image>(resources::loadSprite(background));
    return root;
}

// Takes a root that already exists, so its lifetime stays the caller's matter, and adds no picture
// that would cover the scene below.
GameObject& overlayCanvas(GameObject& root) {
    return place(root, {render::kDesignWidth / 2.0f, render::kDesignHeight / 2.0f},
                 {float(render::kDesignWidth), float(render::kDesignHeight)});
}

GameObject& label(GameObject& parent, const std::string& name, const std::string& text, engine::Vec2 position,
                  engine::Vec2 size, int fontSize, engine::Color color, bool bold) {
    GameObject& o = place(parent.addChild(name), position, size);
    auto& t = o.addComponent<ui::Text>(text, fontSize, color);
    t.bold = bold;
    // The smallest size is two thirds of the wanted one, in whole numbers: 30 gives 20 and 32
    // gives 21. Multiplying first matters, because 2 / 3 alone would be 0.
    t.minFontSize = fontSize * 2 / 3;
    return o;
}

GameObject& picture(GameObject& parent, const std::string& name, const std::string& sprite, engine::Vec2 position,
                    engine::Vec2 size) {
    GameObject& o = place(parent.addChild(name), position, size);
    // The sprite keeps its proportions, so the given size is a box to fit into and need not match
    // the picture's shape.
    o.addComponent<ui::Image>(resources::loadSprite(sprite)).preserveAspect = true;
    return o;
}

GameObject& panel(GameObject& parent, const std::string& name, engine::Vec2 position, engine::Vec2 size, bool dark) {
    GameObject& o = place(parent.addChild(name), position, size);
    auto& image = o.addComponent<ui::Image>(resources::loadSprite(dark ? "images/panel-dark" : "images/panel"));
    sliced(image, kCardBorder);
    // Without this, a tap on an empty part of the card would reach the widgets behind it.
    image.blocksTaps = true;
    return o;
}

GameObject& dimmer(GameObject& parent, const std::string& name) {
    GameObject& o = place(parent.addChild(name), {0, 0}, {float(render::kDesignWidth), float(render::kDesignHeight)});
    // No sprite is given, just the half-clear black of the palette.
    auto& image = o.addComponent<ui::Image>(nullptr, palette::dim);
    image.blocksTaps = true;
    return o;
}

GameObject& button(GameObject& parent, const std::string& name, const std::string& text, engine::Vec2 position,
                   engine::Vec2 size, ButtonStyle style, int fontSize) {
    GameObject& o = place(parent.addChild(name), position, size);
    sliced(o.addComponent<ui::Image>(resources::loadSprite(buttonSprite(style))), kCardBorder);
    o.addComponent<ui::Button>();
    // A button without a caption gets no "Text" child, so code that looks the child up by name
    // must have passed words here.
    if (!text.empty()) {
        // The caption's box is smaller than the button: 360 x 96 leaves 336 x 84. It sits 3 units
        // above the middle.
        GameObject& t =
            label(o, "Text", text, {0, -3}, {size.x - 24, size.y - 12}, fontSize, palette::textOnDark, true);
        t.getComponent<ui::Text>()->wrap = false;
    }
    return o;
}

GameObject& iconButton(GameObject& parent, const std::string& name, const std::string& icon, engine::Vec2 position,
                       float size) {
    GameObject& o = place(parent.addChild(name), position, {size, size});
    o.addComponent<ui::Image>(resources::loadSprite(icon)).preserveAspect = true;
    // A back arrow or a close cross is also what the back key (Escape, a phone's back button) taps.
    o.addComponent<ui::Button>().backKey = icon == "images/icon-back" || icon == "images/icon-close";
    return o;
}

GameObject& inputField(GameObject& parent, const std::string& name, const std::string& placeholder,
                       engine::Vec2 position, engine::Vec2 size, ui::InputField::ContentType type) {
    GameObject& o = place(parent.addChild(name), position, size);
    sliced(o.addComponent<ui::Image>(resources::loadSprite("images/input-field")), kFieldBorder);
    auto& field = o.addComponent<ui::InputField>();
    field.placeholder = placeholder;
    // The type tells the field what kind of entry is meant, such as a whole number or a phone
    // number.
    field.contentType = type;
    return o;
}

GameObject& slider(GameObject& parent, const std::string& name, engine::Vec2 position, engine::Vec2 size) {
    GameObject& o = place(parent.addChild(name), position, size);
    auto& slider = o.addComponent<ui::Slider>();
    slider.trackSprite = resources::loadSprite("images/slider-track");
    slider.fillSprite = resources::loadSprite("images/slider-fill");
    slider.slice = {24, 20, 24, 20};
    return o;
}

// The object must already have a ui::Button, since the pointer is used without a check. The action
// is moved in, not copied.
void onTap(engine::GameObject& o, std::function<void()> action) {
    o.getComponent<ui::Button>()->onClick(std::move(action));
}

} // namespace talvine::scenes::kit
