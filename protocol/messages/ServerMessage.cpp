/*
 * Turns a JSON text into a tag and a record of named texts and lists, then converts single values
 * on request. ServerMessage::parse checks the shape and lets RecordBuilder copy the fields, so the
 * parsed JSON is not needed afterwards. The typed getters go through find and the parse functions,
 * which report failure as an empty optional; integer, number and records turn failure into
 * MessageError.
 */
#include "protocol/messages/ServerMessage.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>

namespace talvine::protocol::messages {

namespace {

std::string_view trimmed(std::string_view text) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

std::string_view withoutPlus(std::string_view text) {
    // from_chars takes a leading "-" but no "+". "+5" becomes "5", while "+-5" keeps its plus and
    // is therefore refused.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    return text;
}

// Strings as they are, numbers and booleans in their JSON form; anything else has no text.
std::optional<std::string> scalarText(const nlohmann::json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_number() || value.is_boolean()) return value.dump();
    return std::nullopt;
}

} // namespace

// Named as a friend by MessageRecord, so it can fill the protected members while the header stays
// free of the JSON library.
struct RecordBuilder {
    static void fill(MessageRecord& record, const nlohmann::json& object, bool keepLists) {
        for (const auto& [key, value] : object.items()) {
            if (auto text = scalarText(value)) {
                // Null values and nested objects match neither branch and are dropped, so has() is
                // false for them.
                record.fields_.emplace_back(key, std::move(*text));
            } else if (keepLists && value.is_array()) {
                // Sized up front so that entries keep their positions: [5, {"A":1}] gives an empty
                // record, then one with A. Passing false below limits the recursion to one level.
                std::vector<MessageRecord> entries(value.size());
                for (std::size_t i = 0; i < value.size(); ++i)
                    if (value[i].is_object()) fill(entries[i], value[i], false);
                record.lists_.emplace_back(key, std::move(entries));
            }
        }
    }
};

std::optional<int> parseInteger(std::string_view text) {
    text = withoutPlus(trimmed(text));
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses leftovers such as "12a" or "3.0"; ec covers overflow, as with
    // 2147483648.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> parseFloat(std::string_view text) {
    text = withoutPlus(trimmed(text));
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", hence the finite check.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

const std::string* MessageRecord::find(std::string_view key) const {
    for (const auto& [k, v] : fields_)
        if (k == key) return &v;
    return nullptr;
}

bool MessageRecord::has(std::string_view key) const {
    if (find(key) != nullptr) return true;
    for (const auto& list : lists_)
        if (list.first == key) return true;
    return false;
}

std::string MessageRecord::text(std::string_view key) const {
    const std::string* value = find(key);
    return value != nullptr ? *value : std::string();
}

std::optional<int> MessageRecord::tryInteger(std::string_view key) const {
    // A missing key reads as "", which parseInteger refuses, so missing and malformed values look
    // the same here.
    return parseInteger(text(key));
}

int MessageRecord::integer(std::string_view key) const {
    if (auto value = tryInteger(key)) return *value;
    throw MessageError("\"" + std::string(key) + "\" is not a whole number");
}

float MessageRecord::number(std::string_view key) const {
    if (auto value = parseFloat(text(key))) return *value;
    throw MessageError("\"" + std::string(key) + "\" is not a number");
}

const std::vector<MessageRecord>& MessageRecord::records(std::string_view key) const {
    // An empty list is returned like any other. The reference points into this record and must not
    // outlive it.
    for (const auto& list : lists_)
        if (list.first == key) return list.second;
    throw MessageError("\"" + std::string(key) + "\" is not a list");
}

std::optional<ServerMessage> ServerMessage::parse(std::string_view text) {
    // The false makes malformed text come back as a discarded value instead of an exception.
    const nlohmann::json json = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) return std::nullopt;
    const auto tag = json.find("TAG");
    if (tag == json.end()) return std::nullopt;
    auto tagText = scalarText(*tag);
    if (!tagText) return std::nullopt;
    ServerMessage message;
    message.tag_ = std::move(*tagText);
    // Copies every key, so TAG can also be read as an ordinary field.
    RecordBuilder::fill(message, json, true);
    return message;
}

} // namespace talvine::protocol::messages
