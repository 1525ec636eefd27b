#pragma once
// An editable text. Tapping it gives it the keyboard; typed text goes to the focused field.
// The content type chooses the keyboard, the masking and what is kept: a phone number keeps only
// digits, a whole number digits and a leading minus sign, the others what was typed (only line
// breaks and other control characters are left out of a one-line field). What a field refuses, it
// says below itself while it has the keyboard: a character its type does not take, or one more
// than its character limit.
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
    std::string limitNote;  // shown under the field at the limit; "" gives "At most N characters."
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
    // The note under the field while it has the keyboard: why the last input was not all taken, or
    // that the limit is reached; "" for none.
    std::string noteText() const;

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
    std::string filter(const std::string& in, bool& refused) const;
    std::string text_;
    bool refused_ = false; // the last input held characters this content type does not take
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
