#pragma once
// The window's input, dispatched to the shown objects: a press and a tap through the hit path
// (ui/Input.h), a wheel scroll to the list under the pointer, mouse moves to the pointer (ui::pointer), keys
// to the focused field, a shortcut key to the top-most button marked with it, the back key to the top-most
// back control.
#include "platform/engine/Engine.h"
#include "platform/engine/InputSink.h"

namespace talvine::ui {

class InputDispatch final : public engine::InputSink {
public:
    explicit InputDispatch(engine::Engine& engine) : engine_(engine) {}

    void press(engine::Vec2 point) override;
    void tap(engine::Vec2 point) override;
    void scroll(engine::Vec2 point, float delta) override;
    void hover(engine::Vec2 point) override;
    void hoverEnd() override;
    void text(const std::string& utf8) override;
    void backspace() override;
    void enter() override;
    void back() override;
    void shortcut(char key) override;
    bool wantsText() const override;

private:
    engine::Engine& engine_;
};

} // namespace talvine::ui
