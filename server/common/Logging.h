#pragma once
// Plain-text log lines on standard error. Never pass secrets or request bodies here.
#include <string>

namespace talvine::server {

// level: "debug", "info", "warn" or "error".
void setupLogging(const std::string& name, const std::string& level = "info");

} // namespace talvine::server
