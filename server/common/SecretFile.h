#pragma once
// Secrets handed to a server in files (the API key, the internal secret, a payment gateway's key): the
// file's text with the blanks around it trimmed. Never logged.
#include <optional>
#include <string>

namespace talvine::server {

// The secret in the file, or nullopt when the file cannot be read or holds only blanks.
std::optional<std::string> readSecretFile(const std::string& path);
// The same, or throws a std::runtime_error naming what the file holds (`what`, such as "API key").
std::string requireSecretFile(const std::string& path, const std::string& what);

} // namespace talvine::server
