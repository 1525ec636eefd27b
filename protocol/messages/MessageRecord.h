#pragma once
// A game message read from its chat text before it is typed: its tag and its fields. Every value is kept
// as text (JSON strings as they are, numbers and booleans in their JSON form) and converted only when
// asked; of repeated keys the last counts. The typed readers (PlayerMessage.h, ServerMessage.h) are built
// on this, so a text is read once whichever side reads it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvine::protocol::messages {

// The fields of one JSON object, and its lists of objects.
class MessageRecord {
public:
    // Whether the key holds a scalar or a list.
    bool has(std::string_view key) const;
    // The value as text; "" when the key is missing or holds null, a list or an object.
    std::string text(std::string_view key) const;
    // The value as a decimal 32-bit integer; empty when missing or not one.
    std::optional<int> integer(std::string_view key) const;
    // The value as a finite 32-bit float; empty when missing or not one.
    std::optional<float> number(std::string_view key) const;
    // The list of objects under key (entries that are not objects read as empty records); null when the key
    // is missing or holds no list. Lists inside list entries are not kept.
    const std::vector<MessageRecord>* records(std::string_view key) const;

protected:
    friend struct RecordReader;
    struct Member {
        std::string key;
        enum class Kind { Text, List, Other } kind = Kind::Other;
        std::string text;
        std::vector<MessageRecord> list;
    };
    const Member* find(std::string_view key) const;

    std::vector<Member> members_; // in text order: a lookup takes the last of a key
};

// A whole message: a JSON object with a "TAG" string, number or boolean.
class TaggedRecord : public MessageRecord {
public:
    // Empty when the text is not such an object.
    static std::optional<TaggedRecord> read(std::string_view text);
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
