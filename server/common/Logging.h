#pragma once
// Log lines on standard error: plain text, or one JSON object a line for a log collector. Either way a
// line written while a thread works for a request carries that request's id (common/RequestId.h). Never
// pass secrets or request bodies here.
#include <string>

namespace talvine::server {

// level: "debug", "info", "warn" or "error". Throws std::invalid_argument for a format other than
// "text" or "json".
void setupLogging(const std::string& name, const std::string& level = "info", const std::string& format = "text");

} // namespace talvine::server
