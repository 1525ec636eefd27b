#pragma once
// Taps and keys: a tap at a point reaches the top-most shown object that catches taps; keys go
// to the field that has the keyboard; the back key closes what is on top.
#include <optional>
#include <string>

#include "platform/engine/Engine.h"

namespace talvine::ui {

// The top-most shown object under `point` (design units) that catches taps, or nullptr.
engine::GameObject* hitTest(engine::Engine& engine, engine::Vec2 point);

// The pointer goes down at a point: the usable button there shows it is held until the pointer is
// lifted (the tap). Returns the object that caught the press.
engine::GameObject* pressAt(engine::Engine& engine, engine::Vec2 point);

// A real tap at a point, where the pointer is lifted; it lets go of a held button. Returns the object
// that caught it (tapped only if tappable).
engine::GameObject* tapAt(engine::Engine& engine, engine::Vec2 point);

// A tap aimed at an object through the same hit path: fails (with the reason) when the object is
// hidden, not tappable, or covered by another object at its centre.
bool tapObject(engine::Engine& engine, engine::GameObject& object, std::string& error);
// A press aimed at an object the same way (held until the next tap).
bool pressObject(engine::Engine& engine, engine::GameObject& object, std::string& error);

// The back key (Escape; a phone's back button): closes the keyboard if a field has it, otherwise
// taps the top-most shown back control (ui::Button::backKey) through the hit path, so one that is
// disabled or covered is left alone, as a finger would find it. Nothing else: without a back
// control on top (the lobby), the key does nothing. Returns whether it closed or tapped something.
bool pressBack(engine::Engine& engine);

// A shortcut key (ui::Button::shortcut) while no field has the keyboard: taps the top-most shown button
// marked with it through the hit path. Returns whether it tapped one.
bool pressShortcut(engine::Engine& engine, char key);

// Where the mouse points (design units), for what previews a tap there; nothing before a mouse has moved over
// the canvas, after it has left, or on a touch screen.
void pointTo(std::optional<engine::Vec2> point);
std::optional<engine::Vec2> pointer();

// Keys for the focused field.
void typeText(const std::string& utf8);
void pressBackspace();
void pressEnter();

} // namespace talvine::ui
