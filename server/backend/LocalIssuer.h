#pragma once
// A sign-in issuer for development, so the Google login runs end to end on one machine: an OpenID
// discovery document, an authorization page that asks for a name and an e-mail (with Cancel), a
// token endpoint that checks the PKCE verifier (RFC 7636, S256), and the JWKS of an RSA key it makes
// once and keeps beside the database. Off unless "google.local_issuer" names the address it answers
// as. "LOGIN_GOOGLE" trusts its ID tokens only through the google.* settings, as any issuer's.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "backend/HttpMessage.h"
#include "backend/ServiceParts.h"

namespace talvine::backend {

class LocalIssuer {
public:
    explicit LocalIssuer(ServiceParts& parts);
    ~LocalIssuer();

    // A request for a path below the issuer's base (the part after "/issuer/"); nullopt when the
    // issuer is off, so it answers nothing.
    std::optional<HttpReply> handle(const HttpRequest& request, std::string_view path);

    // Where the JWKS of the key is written (google.jwks_file names it for the verifier).
    static std::filesystem::path jwksFileFor(const std::filesystem::path& keyFile);

private:
    struct Key;
    struct Pending {
        std::string clientId, redirectUri, state, challenge;
        std::int64_t expires = 0;
    };
    struct Code {
        std::string clientId, redirectUri, challenge, name, email;
        std::int64_t expires = 0;
    };

    HttpReply discovery(const std::string& issuer) const;
    HttpReply authorizePage(const HttpRequest& request, const std::string& clientId);
    HttpReply authorizeAnswer(const HttpRequest& request);
    HttpReply token(const HttpRequest& request, const std::string& issuer, const std::string& clientId);
    HttpReply jwks();
    std::string idToken(const std::string& issuer, const std::string& clientId, const std::string& name,
                        const std::string& email);
    std::string refreshToken(const std::string& issuer, const std::string& clientId, const std::string& name,
                             const std::string& email);
    const Key* key(); // made and written on first use; nullptr when it cannot be
    void forgetExpired(std::int64_t now);

    ServiceParts& parts_;
    std::mutex mutex_;
    std::unique_ptr<Key> key_;
    std::map<std::string, Pending> pending_; // by request id, until answered or expired
    std::map<std::string, Code> codes_;      // by code, used once
};

} // namespace talvine::backend
