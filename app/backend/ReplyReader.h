#pragma once
// Reading members of backend replies: numbers arrive as JSON numbers or as decimal text.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace talvine::reply {

// A whole number (42 or "42"); throws std::invalid_argument when missing or not one.
int whole(const nlohmann::json& object, std::string_view key);
int whole(const nlohmann::json& value);
// A decimal number (1.5 or "1.50"); "1.2.3" and other non-numbers throw.
double decimal(const nlohmann::json& value);
// A text member; "" when missing or null; numbers are written as decimal text.
std::string text(const nlohmann::json& object, std::string_view key);

} // namespace talvine::reply
