#pragma once
// An editable text. Tapping it gives it the keyboard; typed text goes to the focused field.
// The content type chooses the keyboard and the masking, never what is kept: the field holds what
// was typed (only line breaks and other control characters are left out of a one-line field). A
// character limit is shown to the player: at the limit the field takes no more and says so below
// itself.
#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/render/RenderList.h"

namespace talvine::ui {

class InputField : public engine::Component {
public:
    enum class ContentType { Standard, Password, IntegerNumber, Phone };

    std::string placeholder;
    ContentType contentType = ContentType::Standard;
    int characterLimit = 0; // 0: no limit (counted in characters, not bytes)
    std::string limitNote;  // shown under the field at the limit; "" gives "At most N characters"
    int fontSize = 30;
    engine::Color textColor = engine::Color::rgb(0x2a2540);
    engine::Color placeholderColor = engine::Color::rgb(0x8c88a0);
    bool interactable = true;
    std::function<void(const std::string&)> onValueChanged;
    std::function<void(const std::string&)> onEndEdit;

    const std::string& text() const { return text_; }
    void setText(std::string t);   // filtered by content type and limit; runs onValueChanged on change
    std::string shownText() const; // masked for passwords
    std::size_t length() const;    // in characters
    bool atLimit() const;          // the limit is reached: typing adds nothing
    std::string limitText() const; // the note shown at the limit

    // Keyboard input while focused.
    void typeText(const std::string& utf8);
    void backspace();
    void submit();
    bool focused() const;

    bool tappable() const override { return interactable; }
    void tap() override;
    void onDisable() override;
    void render(render::RenderList& out) const override;
    void describe(nlohmann::json& out) const override;

private:
    std::string filter(const std::string& in) const;
    std::string text_;
};

// The one field that has the keyboard (the on-screen keyboard on a phone).
class Keyboard {
public:
    static InputField* focused();
    static void focus(InputField* field);
    static void release(InputField* field); // if it is the focused one
    static bool visible() { return focused() != nullptr; }
};

} // namespace talvine::ui
