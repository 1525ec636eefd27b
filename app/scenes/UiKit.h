#pragma once
// Builders for the app's widgets, so every screen shares one look: the fonts, colours, panel and
// button pictures of assets/. Positions are relative to the parent's centre in design units
// (the screen is 720 x 1280, y down).
#include <functional>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/InputField.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Text.h"

namespace talvine::scenes::kit {

namespace palette {
constexpr engine::Color textOnDark = engine::Color::rgb(0xffffff);
constexpr engine::Color textOnLight = engine::Color::rgb(0x3a2a5c);
constexpr engine::Color textMuted = engine::Color::rgb(0x7d7096);
constexpr engine::Color gold = engine::Color::rgb(0xffd54a);
constexpr engine::Color error = engine::Color::rgb(0xe5484d);
constexpr engine::Color dim = engine::Color::rgb(0x000000, 150);
} // namespace palette

enum class ButtonStyle { Green, Blue, Red, Orange, Grey };
// The picture of a button of that style (a button that changes its look takes it).
const char* buttonSprite(ButtonStyle style);

// The full-screen root of a scene, with its background picture.
engine::GameObject& canvas(engine::Scene& scene, const std::string& background = "images/background");
// A full-screen root for app-wide objects (kept across scenes); drawn above the scene.
engine::GameObject& overlayCanvas(engine::GameObject& root);

engine::GameObject& label(engine::GameObject& parent, const std::string& name, const std::string& text,
                          engine::Vec2 position, engine::Vec2 size, int fontSize = 30,
                          engine::Color color = palette::textOnDark, bool bold = false);
engine::GameObject& picture(engine::GameObject& parent, const std::string& name, const std::string& sprite,
                            engine::Vec2 position, engine::Vec2 size);
// A rounded card that stops taps from reaching what lies below it.
engine::GameObject& panel(engine::GameObject& parent, const std::string& name, engine::Vec2 position, engine::Vec2 size,
                          bool dark = false);
// A dimmed full-screen layer that stops taps (behind pop-ups).
engine::GameObject& dimmer(engine::GameObject& parent, const std::string& name);
engine::GameObject& button(engine::GameObject& parent, const std::string& name, const std::string& text,
                           engine::Vec2 position, engine::Vec2 size, ButtonStyle style = ButtonStyle::Green,
                           int fontSize = 32);
// A picture that is a button; a back arrow ("images/icon-back") or a close cross ("images/icon-close")
// is also the back key's (ui::Button::backKey).
engine::GameObject& iconButton(engine::GameObject& parent, const std::string& name, const std::string& icon,
                               engine::Vec2 position, float size = 88);
engine::GameObject& inputField(engine::GameObject& parent, const std::string& name, const std::string& placeholder,
                               engine::Vec2 position, engine::Vec2 size,
                               ui::InputField::ContentType type = ui::InputField::ContentType::Standard);
engine::GameObject& slider(engine::GameObject& parent, const std::string& name, engine::Vec2 position,
                           engine::Vec2 size);
// The action of a tap on an object that has a button (a button or a label made into one).
void onTap(engine::GameObject& o, std::function<void()> action);

} // namespace talvine::scenes::kit
