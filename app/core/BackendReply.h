#pragma once
// Reading backend replies: the body a request callback got, its "status", and members whose numbers
// arrive as JSON numbers or as decimal text.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talvine::core::reply {

// A whole number (42 or "42"); throws std::invalid_argument when missing or not one.
int whole(const nlohmann::json& object, std::string_view key);
int whole(const nlohmann::json& value);
// A decimal number (1.5 or "1.50"); "1.2.3" and other non-numbers throw.
double decimal(const nlohmann::json& value);
// A text member; "" when missing or null; numbers are written as decimal text.
std::string text(const nlohmann::json& object, std::string_view key);
// The reply's "message" to show a player: "" when there is none or it is no text (an object, a list), so
// a reply cannot throw out of the callback that shows it.
std::string message(const nlohmann::json& reply);

// The reply a request callback got: nullopt after a transport failure or for a body that is not a
// JSON object (nothing to act on).
std::optional<nlohmann::json> read(bool status, const std::string& body);
// Whether a reply's "status" is "OK".
bool ok(const nlohmann::json& reply);

} // namespace talvine::core::reply
