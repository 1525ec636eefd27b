/*
 * Converts between lists of name and value pairs and form bodies. Decoding splits at the
 * separators first and unescapes afterwards, so an escaped '&' or '=' stays part of its text.
 * Order and repeated names are kept, and one bad escape refuses the whole body.
 */
#include "protocol/FormCodec.h"

namespace talvine::protocol {

namespace {

bool unreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (char ch : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and index outside kHex;
        // unsigned, it gives 14 and 9, so "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (unreserved(c)) {
            out.push_back(ch);
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

} // namespace

std::string formEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendEscaped(out, text);
    return out;
}

std::optional<std::string> formUnescape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%') {
            // An escape needs three characters: "a%4" has two left at the '%' and is refused,
            // while "%41" gives 4 * 16 + 1 = 65, 'A'.
            if (text.size() - i < 3) return std::nullopt;
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::string formEncode(const FormFields& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) out.push_back('&');
        appendEscaped(out, fields[i].first);
        out.push_back('=');
        appendEscaped(out, fields[i].second);
    }
    return out;
}

std::optional<FormFields> formDecode(std::string_view body) {
    FormFields fields;
    while (!body.empty()) {
        const std::size_t amp = body.find('&');
        const std::string_view pair = body.substr(0, amp);
        body = amp == std::string_view::npos ? std::string_view() : body.substr(amp + 1);
        // Stray separators add no field: "a=1&&b=2" has two.
        if (pair.empty()) continue;
        // Only the first '=' divides, so "a=b=c" is a with the value "b=c"; without one, the value
        // is empty.
        const std::size_t eq = pair.find('=');
        auto name = formUnescape(pair.substr(0, eq));
        auto value = formUnescape(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (!name || !value) return std::nullopt;
        fields.emplace_back(std::move(*name), std::move(*value));
    }
    return fields;
}

} // namespace talvine::protocol
