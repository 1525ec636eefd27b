#pragma once
// application/x-www-form-urlencoded, the body of every backend request. Encoding: A-Z a-z 0-9 - . _ ~ kept,
// blank as "+", every other byte %XX in upper-case hex; pairs joined by "&", name and value by "=".
// Decoding is strict about escapes and nothing else: what a request form must also satisfy (UTF-8 text,
// no conflicting repeats, a field limit) is the receiver's business.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace talvine::protocol {

using FormFields = std::vector<std::pair<std::string, std::string>>;

// One name or value.
std::string formEscape(std::string_view text);
// The inverse: "+" is a blank, %XX in either case is a byte; nullopt for a broken % escape.
std::optional<std::string> formUnescape(std::string_view text);

std::string formEncode(const FormFields& fields);
// The fields in order, repeats kept. Empty pairs ("&&") are skipped; a pair without "=" has an empty
// value; only the first "=" separates. nullopt for a broken % escape anywhere.
std::optional<FormFields> formDecode(std::string_view body);

} // namespace talvine::protocol
