/*
 * Turns loose text and JSON into checked values, giving nullopt, an empty string or the caller's
 * fallback when the input does not fit. cfgInt takes the JSON number forms itself and passes text
 * to wholeNumber; tokenIdleSeconds then bounds what cfgInt returns.
 */
#include "backend/Values.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvine::backend {

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::string t = trim(text);
    // Nine digits at most, so stoll cannot overflow. Signs and points are refused: " 007 " gives
    // 7, while "-5" and "1.5" give nullopt.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(t);
}

bool isMobile(const std::string& m) {
    return m.size() == 10 && m.find_first_not_of("0123456789") == std::string::npos;
}

std::int64_t cfgInt(const nlohmann::json& cfg, const char* group, const char* key, std::int64_t fallback) {
    auto g = cfg.find(group);
    if (g == cfg.end() || !g->is_object()) return fallback;
    auto v = g->find(key);
    if (v == g->end()) return fallback;
    // Tested before is_number_integer, which is true for unsigned values too and would let one
    // above the int64 maximum through to the conversion.
    if (v->is_number_unsigned()) {
        const auto u = v->get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ? static_cast<std::int64_t>(u)
                                                                                         : fallback;
    }
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        // Converting a double outside the range of int64 is undefined: only whole values well inside it.
        const double d = v->get<double>();
        return std::isfinite(d) && std::trunc(d) == d && std::fabs(d) < 9e18 ? static_cast<std::int64_t>(d) : fallback;
    }
    if (v->is_string()) {
        // Text has wholeNumber's narrower range: the JSON number -1 is returned as it is, the
        // string "-1" gives the fallback.
        if (auto n = wholeNumber(v->get<std::string>())) return *n;
    }
    return fallback;
}

std::int64_t tokenIdleSeconds(const nlohmann::json& cfg) {
    // At most a hundred years, so the product stays far inside int64.
    return std::clamp<std::int64_t>(cfgInt(cfg, "login", "token_idle_days", 90), 1, 36500) * 86400;
}

std::string cfgText(const nlohmann::json& cfg, const char* group, const char* key) {
    auto g = cfg.find(group);
    if (g == cfg.end() || !g->is_object()) return {};
    auto v = g->find(key);
    return (v != g->end() && v->is_string()) ? v->get<std::string>() : std::string();
}

} // namespace talvine::backend
