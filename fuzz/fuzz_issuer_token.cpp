// The development sign-in issuer's token endpoint (/issuer/token) and its authorization answer: forms
// from the input, and refresh tokens signed with the issuer's own key around claims from the input (so the
// reader past the signature is reached). Promises: no internal failure; a token is issued only for a
// refresh token the issuer signed, of type "refresh", for this client and issuer.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <fuzzer/FuzzedDataProvider.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "BackendFixture.h"
#include "Check.h"
#include "backend/Rs256.h"
#include "common/Crypto.h"
#include "protocol/FormCodec.h"

using talvine::fuzz::BackendFixture;
namespace crypto = talvine::server::crypto;

namespace {

EVP_PKEY* issuerKey() {
    static EVP_PKEY* key = [] {
        FILE* f = std::fopen(BackendFixture::get().issuerKeyFile.c_str(), "r");
        EVP_PKEY* k = f ? PEM_read_PrivateKey(f, nullptr, nullptr, nullptr) : nullptr;
        if (f) std::fclose(f);
        FUZZ_CHECK(k != nullptr);
        return k;
    }();
    return key;
}

std::string sign(const std::string& signedPart) {
    return talvine::backend::signRs256(issuerKey(), signedPart);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BackendFixture& backend = BackendFixture::get();
    FuzzedDataProvider in(data, size);
    const int mode = in.ConsumeIntegralInRange(0, 2);
    std::string body;
    bool signedClaims = false;
    nlohmann::json claims;
    if (mode == 0) { // a refresh grant whose token carries the input's claims under the issuer's signature
        const std::string claimText = in.ConsumeRandomLengthString(400);
        claims = nlohmann::json::parse(claimText, nullptr, false);
        const std::string head = crypto::base64UrlEncode(in.ConsumeRandomLengthString(60));
        const std::string signedPart = head + "." + crypto::base64UrlEncode(claimText);
        const std::string token = signedPart + "." + crypto::base64UrlEncode(sign(signedPart));
        signedClaims = true;
        body = talvine::protocol::formEncode({{"grant_type", "refresh_token"},
                                              {"client_id", in.ConsumeBool() ? BackendFixture::kClientId : "other"},
                                              {"refresh_token", token}});
    } else { // any form
        body = in.ConsumeRemainingBytesAsString();
    }
    const auto reply = backend.post(mode == 2 ? "/issuer/authorize" : "/issuer/token", body);
    FUZZ_CHECK(reply.status != 500);
    if (mode != 2 && reply.status == 200) {
        const auto answer = nlohmann::json::parse(reply.body, nullptr, false);
        FUZZ_CHECK(answer.is_object() && answer.contains("id_token"));
        FUZZ_CHECK(mode == 0); // no code was issued, so only a refresh token can be honoured
        // Only a refresh token of ours is honoured, and only one that says what it is for.
        if (mode == 0)
            FUZZ_CHECK(signedClaims && claims.is_object() && claims["typ"] == "refresh" &&
                       claims["aud"] == BackendFixture::kClientId && claims["iss"] == BackendFixture::kIssuer);
    }
    backend.clock.advance(1);
    return 0;
}
