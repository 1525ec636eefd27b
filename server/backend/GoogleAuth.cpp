/*
 * Checks a Google ID token and extracts the identity it names. verifyGoogleIdToken splits the
 * token into its three parts, decodes header and claims, and looks in the JWKS file for an RSA key
 * that verifies the signature. Only after that are issuer, audience, times and the e-mail flag
 * judged, and the identity is filled last. Each failed check returns its own reason at once. The
 * helpers turn malformed JSON, missing members and wrong types into empty or negative results
 * instead of exceptions.
 */
#include "backend/GoogleAuth.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include "backend/Rs256.h"
#include "common/Crypto.h"

namespace talvine::backend {

using nlohmann::json;
namespace crypto = server::crypto;

namespace {

// A member as text; "" when missing or of another kind (json::value would throw for those).
std::string textOf(const json& object, const char* name) {
    auto it = object.find(name);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Builds a public key from the modulus n and exponent e, both big-endian numbers in base64url.
// Returns null when either is missing, undecodable or empty, or when OpenSSL refuses a step; the
// caller then tries the next key.
PkeyPtr rsaKeyFromJwk(const json& jwk) {
    auto n = crypto::base64UrlDecode(textOf(jwk, "n"));
    auto e = crypto::base64UrlDecode(textOf(jwk, "e"));
    if (!n || !e || n->empty() || e->empty()) return nullptr;
    BIGNUM* bn = BN_bin2bn(reinterpret_cast<const unsigned char*>(n->data()), static_cast<int>(n->size()), nullptr);
    BIGNUM* be = BN_bin2bn(reinterpret_cast<const unsigned char*>(e->data()), static_cast<int>(e->size()), nullptr);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM* params = nullptr;
    EVP_PKEY_CTX* ctx = nullptr;
    EVP_PKEY* key = nullptr;
    // The builder only refers to bn and be until OSSL_PARAM_BLD_to_param has run, so neither may
    // be freed earlier. The chain stops at the first failure, leaving later pointers null.
    if (bn && be && bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, bn) &&
        OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, be) && (params = OSSL_PARAM_BLD_to_param(bld)) &&
        (ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) && EVP_PKEY_fromdata_init(ctx) > 0) {
        if (EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, params) <= 0) key = nullptr;
    }
    // Reached on success and failure alike; these free functions accept null. The finished key
    // does not depend on the parameters, and PkeyPtr takes ownership of it.
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(bld);
    BN_free(bn);
    BN_free(be);
    return PkeyPtr(key);
}

std::optional<json> decodePart(const std::string& part) {
    auto raw = crypto::base64UrlDecode(part);
    if (!raw) return std::nullopt;
    // With exceptions switched off, broken JSON comes back as a discarded value; arrays and bare
    // values are turned away too, since the claims are looked up by name.
    json j = json::parse(*raw, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

// Seconds since the epoch; -1 when missing or not a number. Converting a double outside int64 is
// undefined, so such times are held to a bound no clock reaches.
std::int64_t numberClaim(const json& claims, const char* name) {
    constexpr std::int64_t kFar = std::int64_t{1} << 50;
    auto it = claims.find(name);
    if (it == claims.end() || !it->is_number()) return -1;
    if (it->is_number_float()) {
        const double d = it->get<double>();
        if (!std::isfinite(d)) return -1;
        return d >= static_cast<double>(kFar)    ? kFar
               : d <= -static_cast<double>(kFar) ? -kFar
                                                 : static_cast<std::int64_t>(d);
    }
    // Unsigned values are capped before the cast, because one above the int64 maximum would
    // otherwise turn negative.
    if (it->is_number_unsigned())
        return static_cast<std::int64_t>(std::min<std::uint64_t>(it->get<std::uint64_t>(), kFar));
    return std::clamp<std::int64_t>(it->get<std::int64_t>(), -kFar, kFar);
}

} // namespace

std::string verifyGoogleIdToken(const std::string& idToken, const GoogleSettings& settings, std::int64_t now,
                                GoogleIdentity& identity) {
    if (settings.issuers.empty() || settings.clientId.empty() || settings.jwksFile.empty())
        return "Google login is not configured";
    auto dot1 = idToken.find('.');
    auto dot2 = dot1 == std::string::npos ? std::string::npos : idToken.find('.', dot1 + 1);
    // Exactly two dots are required: "a.b" and "a.b.c.d" both end here.
    if (dot2 == std::string::npos || idToken.find('.', dot2 + 1) != std::string::npos) return "not a JWT";
    auto header = decodePart(idToken.substr(0, dot1));
    auto claims = decodePart(idToken.substr(dot1 + 1, dot2 - dot1 - 1));
    auto signature = crypto::base64UrlDecode(idToken.substr(dot2 + 1));
    if (!header || !claims || !signature) return "malformed JWT";
    // The algorithm is fixed here rather than chosen by the token, so a header naming "none" or
    // "HS256" is refused before any key is looked at.
    if (textOf(*header, "alg") != "RS256") return "unsupported algorithm";
    std::string kid = textOf(*header, "kid");

    // The file is read anew for each token, so replaced keys take effect without a restart.
    std::ifstream in(settings.jwksFile);
    if (!in) return "cannot read the JWKS file";
    std::stringstream ss;
    ss << in.rdbuf();
    json jwks = json::parse(ss.str(), nullptr, false);
    if (jwks.is_discarded() || !jwks.is_object() || !jwks.contains("keys") || !jwks["keys"].is_array())
        return "the JWKS file is not valid";
    bool verified = false;
    for (const auto& jwk : jwks["keys"]) {
        if (!jwk.is_object() || textOf(jwk, "kty") != "RSA") continue;
        // A token without a kid is tried against each RSA key in turn; with one, only keys of that
        // kid are tried.
        if (!kid.empty() && textOf(jwk, "kid") != kid) continue;
        if (jwk.contains("alg") && textOf(jwk, "alg") != "RS256") continue;
        auto key = rsaKeyFromJwk(jwk);
        // The signature covers the first two parts as sent, still encoded and with the dot between
        // them, so the original text is passed, not the decoded JSON.
        if (key && verifyRs256(key.get(), idToken.substr(0, dot2), *signature)) {
            verified = true;
            break;
        }
    }
    if (!verified) return "bad signature";

    std::string iss = textOf(*claims, "iss");
    bool issuerOk = false;
    for (const auto& i : settings.issuers) issuerOk = issuerOk || i == iss;
    if (!issuerOk) return "wrong issuer";
    bool audOk = false;
    // The audience may be one text or an array of them; in an array one exact match with the
    // client id is enough.
    if (auto aud = claims->find("aud"); aud != claims->end()) {
        if (aud->is_string()) audOk = aud->get<std::string>() == settings.clientId;
        if (aud->is_array())
            for (const auto& a : *aud) audOk = audOk || (a.is_string() && a.get<std::string>() == settings.clientId);
    }
    if (!audOk) return "wrong audience";
    // Both times are held far inside int64 by numberClaim; the leeway is held to a day.
    const std::int64_t leeway = std::clamp<std::int64_t>(settings.leewaySeconds, 0, 86400);
    std::int64_t exp = numberClaim(*claims, "exp");
    // A missing exp reads as -1 and counts as expired. With exp 1000 and a leeway of 60 the token
    // is accepted up to now = 1060 and refused from 1061.
    if (exp < 0 || exp + leeway < now) return "expired";
    std::int64_t iat = numberClaim(*claims, "iat");
    if (iat > now + leeway) return "issued in the future";
    if (auto ev = claims->find("email_verified"); ev != claims->end()) {
        // The flag is accepted as a boolean or as the text "true"; a value of another kind counts
        // as not verified.
        bool verifiedEmail = ev->is_boolean() ? ev->get<bool>() : (ev->is_string() && ev->get<std::string>() == "true");
        if (!verifiedEmail) return "e-mail not verified";
    }
    // identity is written before the last check, so callers may use it only when the returned text
    // is empty.
    identity.subject = textOf(*claims, "sub");
    identity.email = textOf(*claims, "email");
    identity.name = textOf(*claims, "name");
    if (identity.subject.empty() || identity.email.empty()) return "subject or e-mail missing";
    return {};
}

} // namespace talvine::backend
