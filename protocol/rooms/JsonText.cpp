#include "protocol/rooms/JsonText.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

namespace talvine::protocol::rooms::jsontext {

namespace {

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// How many of the eight bytes in v (little-endian: the first in the lowest byte) a JSON string holds as
// they are (ASCII from 0x20, neither '"' nor '\\') before the first other one.
int plainBytes(std::uint64_t v) {
    constexpr std::uint64_t ones = 0x0101010101010101U;
    constexpr std::uint64_t highs = 0x8080808080808080U;
    // Each test marks the high bit of the first byte it finds exactly (bytes after it may be marked too),
    // so the lowest mark of all is the first byte that is not plain.
    const auto below = [](std::uint64_t x, std::uint64_t n) { return (x - ones * n) & ~x & highs; };
    const std::uint64_t marks = below(v, 0x20) | below(v ^ (ones * '"'), 1) | below(v ^ (ones * '\\'), 1) | (v & highs);
    return marks == 0 ? 8 : std::countr_zero(marks) / 8;
}

// Past the plain bytes from p, eight at a time: to the first other byte, or to the last few bytes of the
// text.
const char* skipPlain(const char* p, const char* end) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t v = 0;
            std::memcpy(&v, p, 8);
            const int plain = plainBytes(v);
            p += plain;
            if (plain < 8) break;
        }
    }
    return p;
}

// skipPlain that also copies the plain bytes to w (moved past them). Each block of eight is stored whole
// before it is looked at, so w needs room for eight bytes more than the plain ones.
void copyPlain(const char*& p, const char* end, char*& w) {
    if constexpr (std::endian::native == std::endian::little) {
        while (end - p >= 8) {
            std::uint64_t v = 0;
            std::memcpy(&v, p, 8);
            std::memcpy(w, &v, 8);
            const int plain = plainBytes(v);
            p += plain;
            w += plain;
            if (plain < 8) return;
        }
    }
}

const char* skipSpace(const char* p, const char* end) {
    while (p != end && space(*p)) ++p;
    return p;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at p (moved past them), or -1.
int hex4(const char*& p, const char* end) {
    if (end - p < 4) return -1;
    int value = 0;
    for (int k = 0; k < 4; ++k) {
        const int d = hexValue(p[k]);
        if (d < 0) return -1;
        value = value * 16 + d;
    }
    p += 4;
    return value;
}

// The length of the UTF-8 sequence at p (RFC 3629: no overlong forms, no surrogates, nothing past
// U+10FFFF), or 0 when it is not one.
std::size_t utf8Sequence(const char* p, const char* end) {
    const auto c = static_cast<unsigned char>(*p);
    std::size_t n = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < n) return 0;
    const auto second = static_cast<unsigned char>(p[1]);
    if (second < low || second > high) return 0;
    for (std::size_t k = 2; k < n; ++k) {
        const auto next = static_cast<unsigned char>(p[k]);
        if (next < 0x80 || next > 0xBF) return 0;
    }
    return n;
}

// p at the opening quote: the end of the string (past its closing quote), or null when it is not a valid
// JSON string. escaped tells whether it has escapes.
const char* scanString(const char* p, const char* end, bool& escaped) {
    escaped = false;
    ++p;
    while ((p = skipPlain(p, end)) != end) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == '"') return p + 1;
        if (c == '\\') {
            escaped = true;
            if (++p == end) return nullptr;
            switch (*p) {
            case '"':
            case '\\':
            case '/':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                ++p;
                continue;
            case 'u': {
                ++p;
                const int first = hex4(p, end);
                if (first < 0) return nullptr;
                if (first >= 0xD800 && first <= 0xDBFF) { // a pair's first half: the second must follow
                    if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return nullptr;
                    p += 2;
                    const int second = hex4(p, end);
                    if (second < 0xDC00 || second > 0xDFFF) return nullptr;
                } else if (first >= 0xDC00 && first <= 0xDFFF) {
                    return nullptr;
                }
                continue;
            }
            default:
                return nullptr;
            }
        }
        if (c < 0x20) return nullptr;
        if (c < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = utf8Sequence(p, end);
        if (n == 0) return nullptr;
        p += n;
    }
    return nullptr;
}

// Whether a float's digits (as nlohmann reads them, valid JSON number syntax) overflow a double. A number
// out of range either overflows or underflows; its decimal exponent tells which.
bool overflows(std::string_view number) {
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc::result_out_of_range) return false;
    std::size_t i = number.front() == '-' ? 1 : 0;
    long long exponent = 0;
    bool seen = false; // a non-zero digit
    for (; i < number.size() && digit(number[i]); ++i) {
        if (number[i] != '0') seen = true;
        if (seen) ++exponent;
    }
    if (seen) {
        --exponent; // d.ddd x 10^(integer digits - 1)
    } else if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && digit(number[i]); ++i) {
            --exponent;
            if (number[i] != '0') {
                seen = true;
                break;
            }
        }
    }
    while (i < number.size() && number[i] != 'e' && number[i] != 'E') ++i;
    if (i < number.size()) {
        ++i;
        const bool negative = number[i] == '-';
        if (number[i] == '+' || number[i] == '-') ++i;
        long long e = 0;
        for (; i < number.size(); ++i) e = std::min<long long>(e * 10 + (number[i] - '0'), 1'000'000'000);
        exponent += negative ? -e : e;
    }
    return seen && exponent > 0;
}

// p at '-' or a digit: the end of the number, or null when it is not a valid one.
const char* scanNumber(const char* p, const char* end, Value& value) {
    const char* start = p;
    const bool negative = *p == '-';
    bool fraction = false;
    if (negative) ++p;
    if (p == end) return nullptr;
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p != end && digit(*p)) ++p;
    } else {
        return nullptr;
    }
    if (p != end && *p == '.') {
        fraction = true;
        if (++p == end || !digit(*p)) return nullptr;
        while (p != end && digit(*p)) ++p;
    }
    if (p != end && (*p == 'e' || *p == 'E')) {
        fraction = true;
        ++p;
        if (p != end && (*p == '+' || *p == '-')) ++p;
        if (p == end || !digit(*p)) return nullptr;
        while (p != end && digit(*p)) ++p;
    }
    value.raw = std::string_view(start, static_cast<std::size_t>(p - start));
    if (!fraction) {
        // Whole numbers are unsigned or signed while they fit, else floats (as nlohmann reads them).
        std::uint64_t magnitude = 0;
        bool fits = true;
        for (const char* d = negative ? start + 1 : start; d != p; ++d) {
            const auto digitValue = static_cast<std::uint64_t>(*d - '0');
            if (magnitude > (std::numeric_limits<std::uint64_t>::max() - digitValue) / 10) {
                fits = false;
                break;
            }
            magnitude = magnitude * 10 + digitValue;
        }
        if (fits && !negative) {
            value.kind = Kind::Unsigned;
            value.u = magnitude;
            return p;
        }
        constexpr std::uint64_t lowest = std::uint64_t{1} << 63; // magnitude of INT64_MIN
        if (fits && magnitude <= lowest) {
            value.kind = Kind::Integer;
            value.i =
                magnitude == lowest ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
            return p;
        }
    }
    if (overflows(value.raw)) return nullptr; // nlohmann refuses a number it cannot hold
    value.kind = Kind::Float;
    return p;
}

// p at the first byte of a value that is not an object or array: its end, or null.
const char* scanScalar(const char* p, const char* end, Value& value) {
    const auto literal = [&](std::string_view word, Kind kind) -> const char* {
        if (static_cast<std::size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word) return nullptr;
        value.kind = kind;
        value.raw = std::string_view(p, word.size());
        return p + word.size();
    };
    switch (*p) {
    case '"': {
        bool escaped = false;
        const char* e = scanString(p, end, escaped);
        if (e == nullptr) return nullptr;
        value.kind = Kind::String;
        value.raw = std::string_view(p, static_cast<std::size_t>(e - p));
        return e;
    }
    case 't':
        return literal("true", Kind::Boolean);
    case 'f':
        return literal("false", Kind::Boolean);
    case 'n':
        return literal("null", Kind::Null);
    default:
        if (*p == '-' || digit(*p)) return scanNumber(p, end, value);
        return nullptr;
    }
}

// p at '{' or '[': the end of that object or array (checked through, without recursion, so any depth is
// safe), or null.
const char* skipContainer(const char* p, const char* end) {
    std::string open(1, *p++);
    bool first = true;
    for (;;) {
        p = skipSpace(p, end);
        if (p == end) return nullptr;
        const bool object = open.back() == '{';
        if (first && *p == (object ? '}' : ']')) {
            ++p;
            open.pop_back();
        } else {
            if (object) {
                bool escaped = false;
                if (*p != '"' || (p = scanString(p, end, escaped)) == nullptr) return nullptr;
                p = skipSpace(p, end);
                if (p == end || *p != ':') return nullptr;
                p = skipSpace(p + 1, end);
                if (p == end) return nullptr;
            }
            if (*p == '{' || *p == '[') {
                open.push_back(*p++);
                first = true;
                continue;
            }
            Value scalar;
            if ((p = scanScalar(p, end, scalar)) == nullptr) return nullptr;
        }
        // After a value: the next one, or the end of one container or more.
        for (;;) {
            if (open.empty()) return p;
            p = skipSpace(p, end);
            if (p == end) return nullptr;
            if (*p == ',') {
                ++p;
                first = false;
                break;
            }
            if (*p != (open.back() == '{' ? '}' : ']')) return nullptr;
            ++p;
            open.pop_back();
        }
    }
}

char* writeUtf8(char* w, std::uint32_t cp) {
    if (cp < 0x80) {
        *w++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *w++ = static_cast<char>(0xC0 | (cp >> 6));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *w++ = static_cast<char>(0xE0 | (cp >> 12));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *w++ = static_cast<char>(0xF0 | (cp >> 18));
        *w++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *w++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *w++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
}

} // namespace

ObjectReader::ObjectReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {
    // nlohmann skips a byte order mark at the very start, and refuses a broken one.
    if (p_ != end_ && static_cast<unsigned char>(*p_) == 0xEF) {
        if (text.size() < 3 || static_cast<unsigned char>(p_[1]) != 0xBB || static_cast<unsigned char>(p_[2]) != 0xBF) {
            state_ = State::Failed;
            return;
        }
        p_ += 3;
    }
    p_ = skipSpace(p_, end_);
    if (p_ == end_ || *p_ != '{') {
        state_ = State::Failed;
        return;
    }
    ++p_;
}

bool ObjectReader::fail() {
    state_ = State::Failed;
    return false;
}

bool ObjectReader::finish() {
    // Only white space may follow; nlohmann also takes a NUL byte for the end of the text.
    p_ = skipSpace(p_, end_);
    state_ = p_ == end_ || *p_ == '\0' ? State::Done : State::Failed;
    return false;
}

bool ObjectReader::next(std::string_view& key, Value& value) {
    if (state_ == State::Done || state_ == State::Failed) return false;
    p_ = skipSpace(p_, end_);
    if (p_ == end_) return fail();
    if (*p_ == '}') {
        ++p_;
        return finish();
    }
    if (state_ == State::More) {
        if (*p_ != ',') return fail();
        p_ = skipSpace(p_ + 1, end_);
        if (p_ == end_) return fail();
    }
    bool escaped = false;
    const char* keyEnd = *p_ == '"' ? scanString(p_, end_, escaped) : nullptr;
    if (keyEnd == nullptr) return fail();
    const std::string_view rawKey(p_, static_cast<std::size_t>(keyEnd - p_));
    if (escaped) {
        decodeInto(rawKey, key_);
        key = key_;
    } else {
        key = rawKey.substr(1, rawKey.size() - 2);
    }
    p_ = skipSpace(keyEnd, end_);
    if (p_ == end_ || *p_ != ':') return fail();
    p_ = skipSpace(p_ + 1, end_);
    if (p_ == end_) return fail();
    value = Value();
    const char* valueEnd = nullptr;
    if (*p_ == '{' || *p_ == '[') {
        valueEnd = skipContainer(p_, end_);
        if (valueEnd == nullptr) return fail();
        value.kind = *p_ == '{' ? Kind::Object : Kind::Array;
        value.raw = std::string_view(p_, static_cast<std::size_t>(valueEnd - p_));
    } else if ((valueEnd = scanScalar(p_, end_, value)) == nullptr) {
        return fail();
    }
    p_ = valueEnd;
    state_ = State::More;
    return true;
}

void decodeInto(std::string_view raw, std::string& out) {
    // Escapes only shrink: the decoded text fits in the raw one's size.
    out.resize(raw.size());
    char* w = out.data();
    const char* p = raw.data() + 1;
    const char* end = raw.data() + raw.size() - 1;
    while (p != end) {
        const char* escape = static_cast<const char*>(std::memchr(p, '\\', static_cast<std::size_t>(end - p)));
        const char* run = p;
        p = escape != nullptr ? escape : end;
        std::memcpy(w, run, static_cast<std::size_t>(p - run));
        w += p - run;
        if (p == end) break;
        ++p; // the reader checked every escape
        switch (*p++) {
        case 'b':
            *w++ = '\b';
            break;
        case 'f':
            *w++ = '\f';
            break;
        case 'n':
            *w++ = '\n';
            break;
        case 'r':
            *w++ = '\r';
            break;
        case 't':
            *w++ = '\t';
            break;
        case 'u': {
            auto cp = static_cast<std::uint32_t>(hex4(p, end));
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                p += 2; // "\u"
                const auto low = static_cast<std::uint32_t>(hex4(p, end));
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            w = writeUtf8(w, cp);
            break;
        }
        default: // '"', '\\', '/'
            *w++ = p[-1];
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
}

std::string decoded(std::string_view raw) {
    std::string out;
    decodeInto(raw, out);
    return out;
}

void appendQuoted(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    // Written in place: a byte takes at most six ("\u001f"), and copyPlain stores up to eight ahead.
    const std::size_t start = out.size();
    out.resize(start + 2 + 6 * text.size() + 8);
    char* w = out.data() + start;
    *w++ = '"';
    const char* p = text.data();
    const char* end = p + text.size();
    while (p != end) {
        copyPlain(p, end, w);
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 0x80) {
            const std::size_t n = utf8Sequence(p, end);
            if (n == 0) { // not UTF-8: nlohmann's replacement characters, exactly as it writes them
                out.resize(start);
                out += nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
                return;
            }
            std::memcpy(w, p, n);
            w += n;
            p += n;
            continue;
        }
        ++p;
        switch (c) {
        case '"':
        case '\\':
            *w++ = '\\';
            *w++ = static_cast<char>(c);
            break;
        case '\b':
            *w++ = '\\';
            *w++ = 'b';
            break;
        case '\f':
            *w++ = '\\';
            *w++ = 'f';
            break;
        case '\n':
            *w++ = '\\';
            *w++ = 'n';
            break;
        case '\r':
            *w++ = '\\';
            *w++ = 'r';
            break;
        case '\t':
            *w++ = '\\';
            *w++ = 't';
            break;
        default:
            if (c >= 0x20) { // a plain byte of the last few
                *w++ = static_cast<char>(c);
                break;
            }
            *w++ = '\\';
            *w++ = 'u';
            *w++ = '0';
            *w++ = '0';
            *w++ = hex[c >> 4];
            *w++ = hex[c & 0xF];
        }
    }
    *w++ = '"';
    out.resize(static_cast<std::size_t>(w - out.data()));
}

} // namespace talvine::protocol::rooms::jsontext
