#pragma once
// JSON text of the room frames read and written without building a document: every request and chat line
// of a room passes through here, so this is the arena's hot path. The reader accepts exactly the texts
// nlohmann::json::parse accepts and reads their values alike (numbers unsigned, signed or float as it
// classes them, the last of repeated keys winning when the caller keeps the last); the writer quotes a
// string byte for byte as nlohmann::json::dump does.
#include <cstdint>
#include <string>
#include <string_view>

namespace talvine::protocol::rooms::jsontext {

enum class Kind : std::uint8_t { String, Unsigned, Integer, Float, Boolean, Null, Object, Array };

// One value as written in the text: a string with its quotes and escapes, an object with its braces...
struct Value {
    Kind kind = Kind::Null;
    std::string_view raw;
    std::uint64_t u = 0; // Unsigned
    std::int64_t i = 0;  // Integer

    bool integer() const { return kind == Kind::Unsigned || kind == Kind::Integer; }
    // As nlohmann's get<std::int64_t>() of an integer (an unsigned value past the signed range wraps).
    std::int64_t asInt64() const { return kind == Kind::Unsigned ? static_cast<std::int64_t>(u) : i; }
};

// Walks the members of the JSON object that text holds, in order. next() gives one member at a time and
// false at the end; then ok() tells whether the whole text was one valid JSON object (after a false from
// next() only). A text that is not valid JSON, or valid but not an object, is not ok.
class ObjectReader {
public:
    explicit ObjectReader(std::string_view text);
    // The key is decoded; it stays valid until the next call.
    bool next(std::string_view& key, Value& value);
    bool ok() const { return state_ == State::Done; }

private:
    enum class State : std::uint8_t { First, More, Done, Failed };
    bool fail();
    bool finish();

    const char* p_;
    const char* end_;
    State state_ = State::First;
    std::string key_; // a key that has escapes, decoded
};

// The characters of a string value (raw as the reader gave it, quotes included), escapes decoded.
std::string decoded(std::string_view raw);
void decodeInto(std::string_view raw, std::string& out);

// Appends text as a JSON string, quoted and escaped as nlohmann::json::dump(-1, ' ', false,
// error_handler_t::replace) writes it.
void appendQuoted(std::string& out, std::string_view text);

} // namespace talvine::protocol::rooms::jsontext
