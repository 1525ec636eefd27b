#pragma once
// Taps and keys: a tap at a point reaches the top-most shown object that catches taps; keys go
// to the field that has the keyboard.
#include <string>

#include "platform/engine/Engine.h"

namespace talvine::ui {

// The top-most shown object under `point` (design units) that catches taps, or nullptr.
engine::GameObject* hitTest(engine::Engine& engine, engine::Vec2 point);

// A real tap at a point. Returns the object that caught it (tapped only if tappable).
engine::GameObject* tapAt(engine::Engine& engine, engine::Vec2 point);

// A tap aimed at an object through the same hit path: fails (with the reason) when the object is
// hidden, not tappable, or covered by another object at its centre.
bool tapObject(engine::Engine& engine, engine::GameObject& object, std::string& error);

// Keys for the focused field.
void typeText(const std::string& utf8);
void pressBackspace();
void pressEnter();

} // namespace talvine::ui
