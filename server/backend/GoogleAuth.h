#pragma once
// Verifies Google ID tokens: RS256 JSON Web Tokens signed by a key from a JWKS file.
#include <cstdint>
#include <string>
#include <vector>

namespace talvine::backend {

struct GoogleIdentity {
    std::string subject;
    std::string email;
    std::string name;
};

struct GoogleSettings {
    std::vector<std::string> issuers; // empty: Google login is switched off
    std::string clientId;
    std::string jwksFile;
    std::int64_t leewaySeconds = 60;
};

// Returns an empty text on success and fills identity; otherwise a reason for the log (never the token).
std::string verifyGoogleIdToken(const std::string& idToken, const GoogleSettings& settings, std::int64_t now,
                                GoogleIdentity& identity);

} // namespace talvine::backend
