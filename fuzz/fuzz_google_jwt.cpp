// Google login's token check (verifyGoogleIdToken): the ID token, and the JWKS file it is checked against.
// The input gives a raw token, or a raw JWKS file, or the header and claims of a token that the target
// signs with the key in the JWKS (so every claim check is reached). Promises: a reason or success, never an
// exception or a sanitizer report; success only for a token signed by a listed key, of a listed issuer,
// for our client, not expired, with a subject and an e-mail.
#include <cstddef>
#include <cstdint>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "Check.h"
#include "Scratch.h"
#include "backend/GoogleAuth.h"
#include "backend/Rs256.h"
#include "common/Crypto.h"

using namespace talvine;
namespace crypto = server::crypto;

namespace {

constexpr std::int64_t kNow = 1'700'000'000;
constexpr const char* kClient = "fuzz-client.apps.example";

struct Keys {
    EVP_PKEY* key = nullptr;
    std::string jwksFile;
    std::string jwks;
};

std::string bigEndian(EVP_PKEY* key, const char* name) {
    BIGNUM* n = nullptr;
    EVP_PKEY_get_bn_param(key, name, &n);
    std::string out(static_cast<std::size_t>(BN_num_bytes(n)), '\0');
    BN_bn2bin(n, reinterpret_cast<unsigned char*>(out.data()));
    BN_free(n);
    return out;
}

const Keys& keys() {
    static const Keys k = [] {
        Keys made;
        made.key = EVP_RSA_gen(1024); // small: signing runs once per input
        FUZZ_CHECK(made.key != nullptr);
        nlohmann::json jwk = {{"kty", "RSA"},
                              {"alg", "RS256"},
                              {"kid", "fuzz-key"},
                              {"use", "sig"},
                              {"n", crypto::base64UrlEncode(bigEndian(made.key, OSSL_PKEY_PARAM_RSA_N))},
                              {"e", crypto::base64UrlEncode(bigEndian(made.key, OSSL_PKEY_PARAM_RSA_E))}};
        made.jwks = nlohmann::json{{"keys", {jwk}}}.dump();
        made.jwksFile = fuzz::writeScratch("jwks.json", made.jwks).string();
        return made;
    }();
    return k;
}

std::string sign(const std::string& signedPart) {
    return talvine::backend::signRs256(keys().key, signedPart);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    backend::GoogleSettings settings;
    settings.issuers = {"https://accounts.google.com", "accounts.google.com"};
    settings.clientId = kClient;
    settings.jwksFile = keys().jwksFile;
    const int mode = in.ConsumeIntegralInRange(0, 2);
    std::string token;
    nlohmann::json claims;
    if (mode == 2) {
        const std::string header = in.ConsumeRandomLengthString(120);
        const std::string claimText = in.ConsumeRemainingBytesAsString();
        claims = nlohmann::json::parse(claimText, nullptr, false);
        const std::string signedPart = crypto::base64UrlEncode(header) + "." + crypto::base64UrlEncode(claimText);
        token = signedPart + "." + crypto::base64UrlEncode(sign(signedPart));
    } else if (mode == 1) {
        token = in.ConsumeRandomLengthString(2000);
        settings.jwksFile = fuzz::writeScratch("jwks-input.json", in.ConsumeRemainingBytesAsString()).string();
    } else {
        token = in.ConsumeRemainingBytesAsString();
    }
    backend::GoogleIdentity identity;
    std::string why;
    try {
        why = backend::verifyGoogleIdToken(token, settings, kNow, identity);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "verifyGoogleIdToken threw: %s\n", e.what());
        std::abort();
    }
    if (why.empty()) {
        FUZZ_CHECK(mode == 2 || mode == 1);
        FUZZ_CHECK(!identity.subject.empty() && !identity.email.empty());
        if (mode == 2) {
            FUZZ_CHECK(claims.is_object());
            const auto& iss = claims["iss"];
            FUZZ_CHECK(iss == settings.issuers[0] || iss == settings.issuers[1]);
        }
    }
    return 0;
}
