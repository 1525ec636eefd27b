#pragma once
// A message from the game server, read from its chat text. Every value is kept as text (JSON strings as they
// are, numbers in their JSON form) and converted only when asked, so a reader that fails on one field has
// already done what came before it.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvine::protocol::messages {

// A field that is missing or does not convert.
class MessageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fields of one JSON object, and its lists of objects.
class MessageRecord {
public:
    bool has(std::string_view key) const;
    // The value as text; "" when the key is missing or holds null, a list or an object.
    std::string text(std::string_view key) const;
    // The value as a decimal 32-bit integer; throws MessageError when missing or not one.
    int integer(std::string_view key) const;
    // The same, empty instead of throwing.
    std::optional<int> tryInteger(std::string_view key) const;
    // The value as a finite 32-bit float; throws MessageError when missing or not one.
    float number(std::string_view key) const;
    // The list of objects under key (entries that are not objects read as empty records); throws MessageError
    // when the key is missing or holds no list. Lists inside list entries are not kept.
    const std::vector<MessageRecord>& records(std::string_view key) const;

protected:
    friend struct RecordBuilder;
    const std::string* find(std::string_view key) const;

    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<std::pair<std::string, std::vector<MessageRecord>>> lists_;
};

class ServerMessage : public MessageRecord {
public:
    // The message in text; empty when it is not a JSON object or has no "TAG" string or number.
    static std::optional<ServerMessage> parse(std::string_view text);
    const std::string& tag() const { return tag_; }
    bool is(std::string_view tag) const { return tag_ == tag; }

private:
    std::string tag_;
};

// Decimal text to a 32-bit integer: optional surrounding spaces and sign, digits only.
std::optional<int> parseInteger(std::string_view text);
// Decimal text to a finite 32-bit float.
std::optional<float> parseFloat(std::string_view text);

} // namespace talvine::protocol::messages
