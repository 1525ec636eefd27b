/*
 * Runs a small OpenID Connect provider inside the service. An authorize GET keeps the app's
 * request as pending, the posted form turns it into a short-lived code, and the token call trades
 * that code for a signed ID token and a refresh token. Pending requests and codes live in memory
 * and end with the process, while a refresh token carries its own data and is checked by signature
 * alone. The signing key is loaded or made at first need. Everything goes through handle(), which
 * takes the mutex the other methods rely on.
 */
#include "backend/LocalIssuer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <spdlog/spdlog.h>

#include "backend/PageTemplate.h"
#include "backend/Replies.h"
#include "backend/Rs256.h"
#include "backend/ServiceSettings.h"
#include "backend/Values.h"
#include "common/ConfigStore.h"
#include "common/Crypto.h"
#include "common/Form.h"
#include "common/ServerClock.h"
#include "protocol/FormCodec.h"

namespace talvine::backend {

using nlohmann::json;
namespace crypto = server::crypto;

namespace {

constexpr std::int64_t kRequestSeconds = 600; // an authorization page may be answered this long
constexpr std::int64_t kCodeSeconds = 60;     // a code must be exchanged this soon
// Used both for the ID token's exp and for the reply's expires_in, so the two agree.
constexpr std::int64_t kIdTokenSeconds = 3600;

// The framing headers stop other sites from showing the sign-in form inside their own page;
// no-store keeps the request id in it out of caches.
HttpReply html(int status, std::string body) {
    HttpReply r;
    r.status = status;
    r.contentType = "text/html; charset=utf-8";
    r.body = std::move(body);
    r.headers.emplace_back("Content-Security-Policy", "frame-ancestors 'none'");
    r.headers.emplace_back("X-Frame-Options", "DENY");
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

// The error shape OAuth clients expect from a token endpoint, always with status 400.
HttpReply oauthError(const std::string& error, const std::string& description) {
    HttpReply r = jsonReply(400, json{{"error", error}, {"error_description", description}}.dump());
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

HttpReply redirect(const std::string& to) {
    HttpReply r;
    r.status = 302;
    r.contentType = "text/plain";
    r.headers.emplace_back("Location", to);
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

// The first field of that name wins; a missing field and an empty one look the same to the caller.
std::string param(const protocol::FormFields& fields, std::string_view name) {
    for (const auto& [k, v] : fields)
        if (k == name) return v;
    return {};
}

// A query that cannot be decoded counts as empty, so it is refused by the same checks as missing
// parameters.
protocol::FormFields queryOf(const std::string& target) {
    const auto q = target.find('?');
    if (q == std::string::npos) return {};
    return protocol::formDecode(std::string_view(target).substr(q + 1)).value_or(protocol::FormFields{});
}

// RFC 8252: a native app's redirect goes to a loopback address with a port of its choosing.
bool loopbackRedirect(const std::string& uri) {
    // A fragment is refused because withQuery appends at the end: parameters after a '#' would
    // stay in the browser and never reach the app.
    if (uri.size() > 512 || uri.find('#') != std::string::npos) return false;
    for (std::string_view host : {"http://127.0.0.1:", "http://localhost:", "http://[::1]:"})
        if (uri.rfind(host, 0) == 0) return true;
    return false;
}

// Also takes '.' and '~', which PKCE allows in a verifier. Both bounds are inclusive. The cast
// matters: isalnum is undefined for a negative char.
bool base64UrlText(const std::string& s, std::size_t min, std::size_t max) {
    if (s.size() < min || s.size() > max) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.' || c == '~'))
            return false;
    return true;
}

// A claim as text; "" when missing or of another kind (json::value would throw for those).
std::string claimText(const json& claims, const char* key) {
    const auto it = claims.find(key);
    return it != claims.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string withQuery(const std::string& uri, const protocol::FormFields& fields) {
    return uri + (uri.find('?') == std::string::npos ? "?" : "&") + protocol::formEncode(fields);
}

// Gives the 32 raw bytes, not hex: the PKCE challenge is the base64url text of exactly these.
std::string sha256(const std::string& data) {
    unsigned char digest[32];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), digest, &len, EVP_sha256(), nullptr);
    return std::string(reinterpret_cast<const char*>(digest), len);
}

// The shortest form, without leading zero bytes, as a JWK wants it: 65537 becomes the three bytes
// 01 00 01, in base64url "AQAB".
std::string bigEndian(const BIGNUM* n) {
    std::string out(static_cast<std::size_t>(BN_num_bytes(n)), '\0');
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(out.data()));
    return out;
}

// Writes beside the target and renames over it, so a reader finds the old file or the whole new
// one. A short write or a failed sync counts as failure and leaves the target as it was.
bool writePrivate(const std::filesystem::path& file, const std::string& text) {
    const std::string tmp = file.string() + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // close comes first in the expression so that the descriptor is released even when the write
    // failed.
    ok = ::close(fd) == 0 && ok;
    return ok && std::rename(tmp.c_str(), file.c_str()) == 0;
}

} // namespace

// The signing key with what is derived from it once: its id and the public JWK.
struct LocalIssuer::Key {
    PkeyPtr pkey;
    std::string kid;
    json jwk;

    // The signature covers the encoded header and body with the dot between them, not the raw
    // JSON. The kid in the header tells a verifier which published key to use.
    std::string jwt(const json& claims) const {
        const std::string head = crypto::base64UrlEncode(json{{"alg", "RS256"}, {"typ", "JWT"}, {"kid", kid}}.dump());
        const std::string body = crypto::base64UrlEncode(claims.dump());
        const std::string signedPart = head + "." + body;
        return signedPart + "." + crypto::base64UrlEncode(signRs256(pkey.get(), signedPart));
    }
};

LocalIssuer::LocalIssuer(ServiceParts& parts) : parts_(parts) {}
LocalIssuer::~LocalIssuer() = default;

std::filesystem::path LocalIssuer::jwksFileFor(const std::filesystem::path& keyFile) {
    return keyFile.parent_path() / "local-issuer-jwks.json";
}

// Loads the key, or makes and saves one when the file cannot be opened. Null means no file is set
// or a step failed; nothing is kept then, so the next call tries again. Call it with the mutex
// held, since it fills key_.
const LocalIssuer::Key* LocalIssuer::key() {
    if (key_) return key_.get();
    const std::filesystem::path file = parts_.secrets.issuerKeyFile;
    if (file.empty()) return nullptr;
    auto made = std::make_unique<Key>();
    if (FILE* in = std::fopen(file.c_str(), "r")) {
        made->pkey.reset(PEM_read_PrivateKey(in, nullptr, nullptr, nullptr));
        std::fclose(in);
        // A file that opens but does not parse is left alone. Replacing it would void every
        // refresh token signed with the old key.
        if (!made->pkey) {
            spdlog::error("local issuer: the key file {} is not readable; remove it to make a new key", file.string());
            return nullptr;
        }
    } else {
        // A new key is used only once it is on disk; otherwise its tokens would stop verifying
        // after a restart. An empty pem stands for a failure in any step before the write.
        made->pkey.reset(EVP_RSA_gen(2048));
        BIO* out = BIO_new(BIO_s_mem());
        std::string pem;
        if (made->pkey && out &&
            PEM_write_bio_PrivateKey(out, made->pkey.get(), nullptr, nullptr, 0, nullptr, nullptr)) {
            char* data = nullptr;
            const long n = BIO_get_mem_data(out, &data);
            pem.assign(data, static_cast<std::size_t>(n));
        }
        // The text was copied into pem above, because the BIO owns the memory behind data.
        BIO_free(out);
        if (pem.empty() || !writePrivate(file, pem)) {
            spdlog::error("local issuer: cannot write its key to {}", file.string());
            return nullptr;
        }
    }
    // Both start null so that OpenSSL allocates them, and so that the failure path can free both
    // even if only the first was filled; BN_free ignores null.
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    if (EVP_PKEY_get_bn_param(made->pkey.get(), OSSL_PKEY_PARAM_RSA_N, &n) != 1 ||
        EVP_PKEY_get_bn_param(made->pkey.get(), OSSL_PKEY_PARAM_RSA_E, &e) != 1) {
        BN_free(n);
        BN_free(e);
        return nullptr;
    }
    const std::string modulus = bigEndian(n), exponent = bigEndian(e);
    BN_free(n);
    BN_free(e);
    // Derived from the modulus, so the same key keeps the same id across restarts.
    made->kid = crypto::sha256Hex(modulus).substr(0, 16);
    // Only the modulus and the public exponent go in: this object is published.
    made->jwk = {{"kty", "RSA"},
                 {"alg", "RS256"},
                 {"use", "sig"},
                 {"kid", made->kid},
                 {"n", crypto::base64UrlEncode(modulus)},
                 {"e", crypto::base64UrlEncode(exponent)}};
    // The verifier reads the public half from a file, as it reads any issuer's.
    if (!writePrivate(jwksFileFor(file), json{{"keys", json::array({made->jwk})}}.dump(2) + "\n"))
        spdlog::warn("local issuer: cannot write {}", jwksFileFor(file).string());
    // A failed write of the public file is only logged; the key is still used and the jwks
    // endpoint still serves its public half.
    key_ = std::move(made);
    return key_.get();
}

// An entry is still good in the second it expires: a page opened at 1000 has expires 1600 and is
// dropped from 1601 on.
void LocalIssuer::forgetExpired(std::int64_t now) {
    std::erase_if(pending_, [now](const auto& p) { return p.second.expires < now; });
    std::erase_if(codes_, [now](const auto& c) { return c.second.expires < now; });
}

// Returns nullopt when no local issuer is configured, leaving the reply to the caller. Once one is
// set, every path gets an answer, at least a 404. Paths are compared without a leading slash.
std::optional<HttpReply> LocalIssuer::handle(const HttpRequest& req, std::string_view path) {
    auto snap = parts_.config.snapshot();
    const auto google = GoogleSignInSettings::from(*snap.root);
    const std::string& issuer = google.localIssuer;
    if (issuer.empty()) return std::nullopt;
    const std::string& clientId = google.clientId;
    // Held for the whole request, key making and signing included, so the methods below read and
    // change pending_, codes_ and key_ without locking. None of them may lock it again. Expired
    // entries go first, so later lookups need no time check.
    std::lock_guard lock(mutex_);
    forgetExpired(parts_.clock.now());
    if (path == ".well-known/openid-configuration" && req.method == "GET") return discovery(issuer);
    if (path == "jwks" && req.method == "GET") return jwks();
    if (path == "authorize" && req.method == "GET") return authorizePage(req, clientId);
    if (path == "authorize" && req.method == "POST") return authorizeAnswer(req);
    if (path == "token" && req.method == "POST") return token(req, issuer, clientId);
    return jsonReply(404, notOk("Not found."));
}

HttpReply LocalIssuer::discovery(const std::string& issuer) const {
    const std::string base = issuer.ends_with('/') ? issuer : issuer + "/";
    return jsonReply(200, json{{"issuer", issuer},
                               {"authorization_endpoint", base + "authorize"},
                               {"token_endpoint", base + "token"},
                               {"jwks_uri", base + "jwks"},
                               {"response_types_supported", {"code"}},
                               {"grant_types_supported", {"authorization_code", "refresh_token"}},
                               {"code_challenge_methods_supported", {"S256"}},
                               {"subject_types_supported", {"public"}},
                               {"id_token_signing_alg_values_supported", {"RS256"}},
                               {"scopes_supported", {"openid", "email", "profile"}}}
                              .dump());
}

// May be the call that first loads or makes the key.
HttpReply LocalIssuer::jwks() {
    const Key* k = key();
    if (!k) return jsonReply(503, notOk("The sign-in key is not available."));
    return jsonReply(200, json{{"keys", json::array({k->jwk})}}.dump());
}

HttpReply LocalIssuer::authorizePage(const HttpRequest& req, const std::string& clientId) {
    const auto q = queryOf(req.target);
    auto page = [](const std::string& message) {
        return html(400, renderTemplate("payment-page.html",
                                        {{"title", "Sign-in"},
                                         {"content", renderTemplate("payment-message.html", {{"message", message}})}}));
    };
    // Errors about the client or its redirect are shown here, never sent to an address we cannot trust.
    if (clientId.empty() || param(q, "client_id") != clientId) return page("This app is not known to the sign-in.");
    const std::string redirectUri = param(q, "redirect_uri");
    if (!loopbackRedirect(redirectUri)) return page("The app's return address is not allowed.");
    // The redirect has passed its check by now, so later errors go back to the app, with its state
    // so it can match the answer to its request.
    const std::string state = param(q, "state");
    // An S256 challenge is 32 bytes in unpadded base64url, which makes 43 characters, the lower
    // bound here.
    if (param(q, "response_type") != "code" || param(q, "code_challenge_method") != "S256" ||
        !base64UrlText(param(q, "code_challenge"), 43, 128) || state.size() > 512)
        return redirect(withQuery(redirectUri, {{"error", "invalid_request"}, {"state", state}}));
    // The form carries only this id. Client, redirect, state and challenge stay here, so the
    // posted answer cannot change them.
    const std::string id = crypto::randomHex(16);
    pending_[id] = {clientId, redirectUri, state, param(q, "code_challenge"), parts_.clock.now() + kRequestSeconds};
    return html(200,
                renderTemplate("issuer-authorize.html",
                               {{"client", clientId}, {"request", id}, {"error", ""}, {"name", ""}, {"email", ""}}));
}

HttpReply LocalIssuer::authorizeAnswer(const HttpRequest& req) {
    const auto form = protocol::formDecode(req.body).value_or(protocol::FormFields{});
    const std::string id = param(form, "request");
    auto it = pending_.find(id);
    if (it == pending_.end())
        return html(400, renderTemplate("payment-page.html",
                                        {{"title", "Sign-in"},
                                         {"content", renderTemplate("payment-message.html",
                                                                    {{"message", "This sign-in has expired. Start it "
                                                                                 "again from the app."}})}}));
    // A copy, because the entry is erased below while its fields are still needed.
    const Pending p = it->second;
    // Any choice other than "signin", a missing one included, counts as a refusal and ends the
    // request.
    if (param(form, "choice") != "signin") {
        pending_.erase(it);
        return redirect(withQuery(p.redirectUri, {{"error", "access_denied"}, {"state", p.state}}));
    }
    const std::string name = trim(param(form, "name")), email = trim(param(form, "email"));
    std::string problem;
    // Lengths are in bytes, so a name with accents reaches 100 sooner. The UTF-8 check matters
    // because the name goes into JSON claims, and dumping broken UTF-8 throws. An empty address
    // already fails the search for '@', so front() and back() are not called on an empty string.
    if (name.empty() || name.size() > 100 || !server::isValidUtf8(name))
        problem = "Enter your name.";
    else if (email.size() > 254 || email.find('@') == std::string::npos || email.front() == '@' ||
             email.back() == '@' || email.find_first_of(" \t\r\n<>\"") != std::string::npos)
        problem = "Enter a valid e-mail address.";
    // The pending entry stays, with its first expiry, so the user can correct the form and send it
    // again.
    if (!problem.empty())
        return html(
            200, renderTemplate(
                     "issuer-authorize.html",
                     {{"client", p.clientId}, {"request", id}, {"error", problem}, {"name", name}, {"email", email}}));
    // Erased before the code is made: one page yields at most one code, and sending the form twice
    // gets the expired message.
    pending_.erase(it);
    const std::string code = crypto::randomHex(24);
    // The code keeps the redirect and the challenge, because token() must match both against what
    // the app sends.
    codes_[code] = {p.clientId, p.redirectUri, p.challenge, name, email, parts_.clock.now() + kCodeSeconds};
    return redirect(withQuery(p.redirectUri, {{"code", code}, {"state", p.state}}));
}

HttpReply LocalIssuer::token(const HttpRequest& req, const std::string& issuer, const std::string& clientId) {
    const auto form = protocol::formDecode(req.body).value_or(protocol::FormFields{});
    if (clientId.empty() || param(form, "client_id") != clientId) return oauthError("invalid_client", "unknown client");
    // Asked for before the code is looked up, so a missing key does not use up the code. idToken()
    // and refreshToken() also depend on this check: they use key() without testing it.
    const Key* k = key();
    if (!k) return oauthError("temporarily_unavailable", "no signing key");
    const std::string grant = param(form, "grant_type");
    std::string name, email, refresh;
    if (grant == "authorization_code") {
        auto it = codes_.find(param(form, "code"));
        if (it == codes_.end()) return oauthError("invalid_grant", "unknown or used code");
        const Code c = it->second;
        codes_.erase(it); // a code is good once, whatever happens next
        if (c.clientId != clientId || c.redirectUri != param(form, "redirect_uri"))
            return oauthError("invalid_grant", "the code was issued for another client or address");
        const std::string verifier = param(form, "code_verifier");
        // The S256 proof: base64url of the verifier's SHA-256 must equal the challenge given at
        // the start, which ties the exchange to the app that opened the page.
        if (!base64UrlText(verifier, 43, 128) ||
            !crypto::constantTimeEquals(crypto::base64UrlEncode(sha256(verifier)), c.challenge))
            return oauthError("invalid_grant", "the code verifier does not match");
        name = c.name;
        email = c.email;
        refresh = refreshToken(issuer, clientId, name, email);
    } else if (grant == "refresh_token") {
        // A refresh token is our own signed statement; it names the account and the client.
        refresh = param(form, "refresh_token");
        // First and last dot cut header, payload and signature. In "aaa.bbb.cc" they are at 3 and
        // 7, so "aaa.bbb" is the signed part, "bbb" the payload and "cc" the signature. A single
        // dot makes both equal and is refused.
        const auto dot1 = refresh.find('.'), dot2 = refresh.rfind('.');
        if (dot1 == std::string::npos || dot1 == dot2) return oauthError("invalid_grant", "not a refresh token");
        const std::string signedPart = refresh.substr(0, dot2);
        const auto sig = crypto::base64UrlDecode(refresh.substr(dot2 + 1));
        // The payload is decoded only after the signature holds. Any failure from here on leaves c
        // null or discarded, which the is_object() test below turns away without an exception.
        const bool good = sig && verifyRs256(k->pkey.get(), signedPart, *sig);
        const auto claims = good ? crypto::base64UrlDecode(refresh.substr(dot1 + 1, dot2 - dot1 - 1)) : std::nullopt;
        const json c = claims ? json::parse(*claims, nullptr, false) : json();
        // ID tokens are signed with the same key but have no typ claim, so this check keeps one
        // from being used as a refresh token.
        if (!c.is_object() || claimText(c, "typ") != "refresh" || claimText(c, "aud") != clientId ||
            claimText(c, "iss") != issuer)
            return oauthError("invalid_grant", "the refresh token is not valid");
        name = claimText(c, "name");
        email = claimText(c, "email");
    } else {
        return oauthError("unsupported_grant_type", "use authorization_code or refresh_token");
    }
    // For a refresh grant the refresh_token sent back is the very one received; only the ID token
    // is new.
    HttpReply r = jsonReply(200, json{{"token_type", "Bearer"},
                                      {"expires_in", kIdTokenSeconds},
                                      {"id_token", idToken(issuer, clientId, name, email)},
                                      {"refresh_token", refresh},
                                      {"scope", "openid email profile"}}
                                     .dump());
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

// The sub comes from the e-mail address alone, so the same address gives the same account after a
// restart, with a new key or under another name. Changing this derivation would turn existing
// users into new ones.
std::string LocalIssuer::idToken(const std::string& issuer, const std::string& clientId, const std::string& name,
                                 const std::string& email) {
    const std::int64_t now = parts_.clock.now();
    return key()->jwt({{"iss", issuer},
                       {"aud", clientId},
                       {"sub", "local-" + crypto::sha256Hex(email).substr(0, 24)},
                       {"email", email},
                       {"email_verified", true},
                       {"name", name},
                       {"iat", now},
                       {"exp", now + kIdTokenSeconds}});
}

// Holds all that a later refresh needs, so nothing is stored here. It has no exp: it stays valid
// while the key, the client id and the issuer stay the same.
std::string LocalIssuer::refreshToken(const std::string& issuer, const std::string& clientId, const std::string& name,
                                      const std::string& email) {
    return key()->jwt({{"typ", "refresh"},
                       {"iss", issuer},
                       {"aud", clientId},
                       {"name", name},
                       {"email", email},
                       {"iat", parts_.clock.now()}});
}

} // namespace talvine::backend
