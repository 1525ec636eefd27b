/*
 * Trims blanks from form text and accepts whole numbers and mobile numbers by their digits alone.
 */
#include "backend/Values.h"

namespace talvine::backend {

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

std::optional<std::int64_t> wholeNumber(const std::string& text) {
    std::string t = trim(text);
    // Nine digits at most keep stoll from overflowing: "007" gives 7, "-5" and "1.5" give nullopt.
    if (t.empty() || t.size() > 9 || t.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoll(t);
}

bool isMobile(const std::string& m) {
    return m.size() == 10 && m.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace talvine::backend
