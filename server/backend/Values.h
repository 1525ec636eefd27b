#pragma once
// Reading values from form text the same way everywhere (settings: ServiceSettings.h).
#include <cstdint>
#include <optional>
#include <string>

namespace talvine::backend {

std::string trim(const std::string& s);
// A whole number written in decimal digits only (surrounding blanks allowed), below a billion.
std::optional<std::int64_t> wholeNumber(const std::string& text);
bool isMobile(const std::string& m);

} // namespace talvine::backend
