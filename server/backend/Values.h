#pragma once
// Reading values from form text and from the configuration, the same way everywhere.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace talvine::backend {

std::string trim(const std::string& s);
// A whole number written in decimal digits only (surrounding blanks allowed), below a billion.
std::optional<std::int64_t> wholeNumber(const std::string& text);
bool isMobile(const std::string& m);

// A setting group.key as a whole number (a JSON number or decimal text), else the fallback.
std::int64_t cfgInt(const nlohmann::json& cfg, const char* group, const char* key, std::int64_t fallback);
// How long a login token may go unused: "login.token_idle_days" (default 90) in seconds.
std::int64_t tokenIdleSeconds(const nlohmann::json& cfg);
// A setting group.key as text; empty when missing or not text.
std::string cfgText(const nlohmann::json& cfg, const char* group, const char* key);

} // namespace talvine::backend
