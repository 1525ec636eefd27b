/*
 * Turns a request body into a checked list of name/value pairs, and such a list back into a body.
 * parse() has the codec undo the encoding, then tests each pair for UTF-8, for a conflicting
 * repeat and for the field limit before storing it. A form built by parse() therefore holds one
 * entry per name, in order of first appearance. add() and encode() run none of these checks.
 */
#include "common/Form.h"

#include "protocol/FormCodec.h"

namespace talvine::server {

std::optional<std::string> Form::get(std::string_view name) const {
    for (const auto& [k, v] : fields_)
        if (k == name) return v;
    return std::nullopt;
}

bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0) return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int len;
        unsigned int cp;
        if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off at the end of the text must fail here, because the loop below reads
        // len - 1 bytes further on.
        if (i + len > s.size()) return false;
        for (int k = 1; k < len; ++k) {
            unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Refuses values that a shorter sequence could hold: the bytes C0 80 give len 2 and cp 0,
        // which is below 0x80.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

std::optional<Form> Form::parse(std::string_view body, std::string& error, std::size_t maxFields) {
    auto fields = protocol::formDecode(body);
    if (!fields) {
        error = "The request is not a valid form (bad percent-encoding).";
        return std::nullopt;
    }
    Form form;
    for (auto& [name, value] : *fields) {
        if (!isValidUtf8(name) || !isValidUtf8(value)) {
            error = "Form fields must be UTF-8 text.";
            return std::nullopt;
        }
        if (auto existing = form.get(name)) {
            if (*existing != value) {
                error = "The field \"" + name + "\" is given twice with different values.";
                return std::nullopt;
            }
            continue;
        }
        // Tested after the repeat check, so equal repeats use up no room: with maxFields 2,
        // a=1&a=1&b=2 passes.
        if (form.fields_.size() >= maxFields) {
            error = "Too many form fields.";
            return std::nullopt;
        }
        form.fields_.emplace_back(std::move(name), std::move(value));
    }
    return form;
}

std::string Form::encode() const {
    return protocol::formEncode(fields_);
}

} // namespace talvine::server
