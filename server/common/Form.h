#pragma once
// A request form as the servers accept it. The bytes are read with protocol/FormCodec; on top of that a
// request must be UTF-8 text, may not repeat a field with another value and has a field limit.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvine::server {

class Form {
public:
    // A field given more than once with different values is refused by parse(); equal repeats are kept once.
    std::optional<std::string> get(std::string_view name) const;
    std::string value(std::string_view name) const { return get(name).value_or(std::string()); }
    bool has(std::string_view name) const { return get(name).has_value(); }
    void add(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
    const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }

    // Parses a body; on failure returns nullopt and sets error to a text for the client.
    static std::optional<Form> parse(std::string_view body, std::string& error, std::size_t maxFields = 64);
    std::string encode() const;

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

// Well-formed UTF-8 without NUL bytes, overlong forms or surrogates.
bool isValidUtf8(std::string_view text);

} // namespace talvine::server
