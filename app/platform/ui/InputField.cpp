/*
 * Holds the text of an edit field, decides which field has the keyboard, and draws the field with
 * its note. Typing and backspace both build a whole new string and hand it to setText, which
 * filters it, stores it and reports a change, so the type and limit rules are applied in one
 * place. Focus is a single pointer shared by all fields, and a field is focused when that pointer
 * is its own. The refusal flag set by the last filtering feeds the note, which drawing and
 * describing both read.
 */
#include "platform/ui/InputField.h"

#include <cctype>

#include <nlohmann/json.hpp>

#include "platform/engine/GameObject.h"

namespace talvine::ui {

namespace {
InputField* g_focused = nullptr;

bool isContinuation(unsigned char c) {
    // UTF-8 bytes after the first of a character have the bit form 10xxxxxx, so counting the other
    // bytes counts characters.
    return (c & 0xC0) == 0x80;
}

std::size_t countChars(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

// What a number field says when it leaves a typed or pasted character out.
constexpr const char* kDigitsOnly = "Only digits can be entered here.";
constexpr const char* kWholeNumbersOnly = "Only whole numbers can be entered here.";
} // namespace

InputField* Keyboard::focused() {
    return g_focused;
}
void Keyboard::focus(InputField* field) {
    g_focused = field;
}
void Keyboard::release(InputField* field) {
    // A field that has already lost the keyboard can't take it from the one that has it now.
    if (g_focused == field) g_focused = nullptr;
}

std::string InputField::filter(const std::string& in, bool& refused) const {
    std::string out;
    refused = false;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(in[i]);
        // Dropped without setting refused, so a pasted line break brings up no note.
        if (c < 0x20 || c == 0x7f) continue; // no control characters in a one-line field
        const bool number = contentType == ContentType::Phone || contentType == ContentType::IntegerNumber;
        // The test is on what has been kept so far: "-5-3" keeps its first minus, refuses the
        // second and gives "-53".
        const bool sign = contentType == ContentType::IntegerNumber && c == '-' && out.empty();
        if (number && !isDigit(c) && !sign) {
            // A character of several bytes is refused whole: skip its continuation bytes too.
            while (i + 1 < in.size() && isContinuation(static_cast<unsigned char>(in[i + 1]))) ++i;
            refused = true;
            continue;
        }
        out.push_back(static_cast<char>(c));
    }
    // The limit counts characters but the cut is a byte index at the start of a character. With a
    // limit of 3, "añbc" is cut at byte 4 and leaves "añb", with no half character at the end.
    if (characterLimit > 0) {
        std::size_t chars = 0, cut = out.size();
        for (std::size_t i = 0; i < out.size(); ++i) {
            if (isContinuation(static_cast<unsigned char>(out[i]))) continue;
            if (chars == static_cast<std::size_t>(characterLimit)) {
                cut = i;
                break;
            }
            ++chars;
        }
        out.resize(cut);
    }
    return out;
}

void InputField::setText(std::string t) {
    // The flag is updated before the comparison below, so a refused letter still brings up the
    // note when the text itself stays the same.
    std::string filtered = filter(t, refused_);
    if (filtered == text_) return;
    text_ = std::move(filtered);
    if (onValueChanged) onValueChanged(text_);
}

std::size_t InputField::length() const {
    return countChars(text_);
}

bool InputField::atLimit() const {
    return characterLimit > 0 && length() >= static_cast<std::size_t>(characterLimit);
}

std::string InputField::limitText() const {
    if (!limitNote.empty()) return limitNote;
    return "At most " + std::to_string(characterLimit) + " characters.";
}

std::string InputField::noteText() const {
    if (!focused()) return "";
    // A refusal is told before the limit. Just the two number types can refuse a character, so
    // what is not Phone here is a whole number.
    if (refused_) return contentType == ContentType::Phone ? kDigitsOnly : kWholeNumbersOnly;
    return atLimit() ? limitText() : "";
}

std::string InputField::shownText() const {
    if (contentType != ContentType::Password) return text_;
    // One star for each character, not each byte: "añb" takes four bytes and shows three stars.
    return std::string(countChars(text_), '*');
}

void InputField::typeText(const std::string& utf8) {
    setText(text_ + utf8);
}

void InputField::backspace() {
    if (text_.empty()) return;
    // Steps back from the last byte to the first byte of its character, so "añ" loses both bytes
    // of the ñ at once.
    std::size_t end = text_.size() - 1;
    while (end > 0 && isContinuation(static_cast<unsigned char>(text_[end]))) --end;
    std::string shorter = text_.substr(0, end);
    setText(shorter);
}

void InputField::submit() {
    refused_ = false;
    // The keyboard is given up before the handler runs, so the handler sees this field unfocused
    // and may focus another.
    Keyboard::release(this);
    if (onEndEdit) onEndEdit(text_);
}

bool InputField::focused() const {
    return Keyboard::focused() == this;
}

void InputField::tap() {
    if (!interactable) return;
    // The field being left is submitted first, so its onEndEdit has run before this one gets the
    // keyboard.
    if (InputField* other = Keyboard::focused(); other && other != this) other->submit();
    Keyboard::focus(this);
}

void InputField::onDisable() {
    // Hiding a field drops the keyboard without onEndEdit: the edit is not submitted, though the
    // text stays.
    refused_ = false;
    if (focused()) Keyboard::release(this);
}

void InputField::render(render::RenderList& out) const {
    const auto& o = gameObject();
    render::DrawCommand c;
    c.kind = render::DrawCommand::Kind::Text;
    const float inset = 20;
    c.transform = o.worldTransform();
    c.size = {o.size.x - 2 * inset, o.size.y};
    const bool empty = text_.empty();
    c.text = empty ? placeholder : shownText();
    // The cursor also follows the placeholder, so a focused field with neither text nor
    // placeholder still draws one.
    if (focused()) c.text += "|";
    c.color = empty ? placeholderColor : textColor;
    c.fontSize = fontSize;
    c.minFontSize = fontSize / 2;
    c.wrap = false;
    c.halign = render::HAlign::Left;
    if (!c.text.empty()) out.commands.push_back(std::move(c));

    if (const std::string why = noteText(); !why.empty()) { // small along the field's lower edge
        render::DrawCommand note;
        note.kind = render::DrawCommand::Kind::Text;
        note.transform = o.worldTransform() * engine::Affine::make({0, o.size.y / 2 - 15}, {1, 1}, 0);
        note.size = {o.size.x - 2 * inset, 22};
        note.text = why;
        note.color = engine::Color::rgb(0xe5484d);
        note.fontSize = 17;
        note.minFontSize = 12;
        note.wrap = false;
        note.halign = render::HAlign::Right;
        out.commands.push_back(std::move(note));
    }
}

void InputField::describe(nlohmann::json& out) const {
    // Passwords are described as they are shown: masked.
    out["text"] = shownText();
    out["placeholder"] = placeholder;
    if (focused()) out["focused"] = true;
    if (characterLimit > 0) out["limit"] = characterLimit;
    if (const std::string why = noteText(); !why.empty()) out["note"] = why;
}

} // namespace talvine::ui
