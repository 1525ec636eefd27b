/*
 * Turns the text of a JSON object into a flat list of members and answers typed lookups on it.
 * TaggedRecord::read has RecordReader fill the members, then insists on a usable tag. Lookups go
 * through one backward search, and numbers are parsed from the stored text at each request, so "7"
 * and 7 read alike.
 */
#include "protocol/messages/MessageRecord.h"

#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

#include "protocol/rooms/JsonText.h"

namespace talvine::protocol::messages {

namespace jsontext = rooms::jsontext;

namespace {

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// std::from_chars takes no leading plus, so one is dropped here. "+5" becomes "5", while "+-5" and
// a lone "+" stay as they are and fail to parse.
std::string_view withoutPlus(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

// Strings as they are, numbers and booleans in their JSON form; anything else has no text.
std::optional<std::string> scalarText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number() || value.is_boolean()) return value.dump();
    return std::nullopt;
}

// The same for a value as the text reader gives it (a float is written as nlohmann writes it).
std::optional<std::string> scalarText(const jsontext::Value& value) {
    switch (value.kind) {
    case jsontext::Kind::String:
        return jsontext::decoded(value.raw);
    case jsontext::Kind::Unsigned:
        return std::to_string(value.u);
    case jsontext::Kind::Integer:
        return std::to_string(value.i);
    case jsontext::Kind::Float:
        // Parsing and dumping again gives the same text as a float inside a list entry: 1e2
        // becomes "100.0", which parseInteger refuses.
        return nlohmann::json::parse(value.raw).dump();
    case jsontext::Kind::Boolean:
        return std::string(value.raw);
    default:
        return std::nullopt;
    }
}

} // namespace

// The top level is read without building a document (every chat line of the arena passes here); only a
// list, rare and small, is built to be walked.
struct RecordReader {
    // Reads one list entry. Members without a scalar text are left out, so they look missing; an
    // entry that is no object still yields a record, which keeps the positions in the list.
    static MessageRecord entry(const nlohmann::json& object) {
        MessageRecord record;
        if (!object.is_object()) return record;
        for (const auto& [key, value] : object.items())
            if (auto text = scalarText(value))
                record.members_.push_back({key, MessageRecord::Member::Kind::Text, std::move(*text), {}});
        return record;
    }

    // On false the record may already hold the members before the fault, so the caller has to
    // discard it.
    static bool fill(MessageRecord& record, std::string_view text) {
        jsontext::ObjectReader reader(text);
        std::string_view key;
        jsontext::Value value;
        while (reader.next(key, value)) {
            MessageRecord::Member member;
            member.key = std::string(key);
            if (auto scalar = scalarText(value)) {
                member.kind = MessageRecord::Member::Kind::Text;
                member.text = std::move(*scalar);
            } else if (value.kind == jsontext::Kind::Array) {
                member.kind = MessageRecord::Member::Kind::List;
                // With exceptions off, a failed parse gives a value that is not an array, and the
                // member stays an empty list.
                const nlohmann::json list = nlohmann::json::parse(value.raw, nullptr, false);
                if (list.is_array())
                    for (const auto& item : list) member.list.push_back(entry(item));
            }
            // Nulls and objects are stored too, as Other, so that they hide an earlier value of
            // the same key: after {"A":"1","A":null} the text of A is "".
            record.members_.push_back(std::move(member));
        }
        return reader.ok();
    }
};

std::optional<int> parseInteger(std::string_view text) {
    text = withoutPlus(trimmed(text));
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up: "12a" stops at the a and is refused, as is 2147483648, which
    // overflows.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> parseFloat(std::string_view text) {
    text = withoutPlus(trimmed(text));
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars also accepts "inf" and "nan", hence the test for a finite value.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

const MessageRecord::Member* MessageRecord::find(std::string_view key) const {
    for (auto it = members_.rbegin(); it != members_.rend(); ++it)
        if (it->key == key) return &*it;
    return nullptr;
}

bool MessageRecord::has(std::string_view key) const {
    const Member* m = find(key);
    return m != nullptr && m->kind != Member::Kind::Other;
}

std::string MessageRecord::text(std::string_view key) const {
    const Member* m = find(key);
    return m != nullptr && m->kind == Member::Kind::Text ? m->text : std::string();
}

// A missing key gives "", which parseInteger refuses, so it needs no test of its own.
std::optional<int> MessageRecord::integer(std::string_view key) const {
    return parseInteger(text(key));
}

std::optional<float> MessageRecord::number(std::string_view key) const {
    return parseFloat(text(key));
}

// The pointer leads into this record and is good only while the record lives unchanged.
const std::vector<MessageRecord>* MessageRecord::records(std::string_view key) const {
    const Member* m = find(key);
    return m != nullptr && m->kind == Member::Kind::List ? &m->list : nullptr;
}

std::optional<TaggedRecord> TaggedRecord::read(std::string_view text) {
    TaggedRecord record;
    if (!RecordReader::fill(record, text)) return std::nullopt;
    // Uses find and not text(), which could not tell an empty tag from a missing one.
    const Member* tag = record.find("TAG");
    if (tag == nullptr || tag->kind != Member::Kind::Text) return std::nullopt;
    record.tag_ = tag->text;
    return record;
}

} // namespace talvine::protocol::messages
