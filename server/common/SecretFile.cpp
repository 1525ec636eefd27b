/*
 * Reads a secret from a text file and trims it; one function reports an unusable file as nullopt,
 * the other throws and tells an unreadable file from an empty one.
 */
#include "common/SecretFile.h"

#include <stdexcept>

#include "common/TextFile.h"

namespace talvine::server {

namespace {

std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Blank text must return here, since substr throws when it starts at npos.
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

} // namespace

std::optional<std::string> readSecretFile(const std::string& path) {
    auto text = readTextFile(path);
    std::string secret = text ? trimmed(*text) : std::string();
    if (secret.empty()) return std::nullopt;
    return secret;
}

std::string requireSecretFile(const std::string& path, const std::string& what) {
    auto text = readTextFile(path);
    if (!text) throw std::runtime_error("cannot read the " + what + " file " + path);
    std::string secret = trimmed(*text);
    if (secret.empty()) throw std::runtime_error("the " + what + " file " + path + " is empty");
    return secret;
}

} // namespace talvine::server
