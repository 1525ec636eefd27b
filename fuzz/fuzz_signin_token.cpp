// The ID token's claims as the desktop sign-in reads them (DesktopAuth::SignInWithGoogleIdToken: the
// claims part of a JSON Web Token, "aud" and "exp"). The input is the token, or (first byte odd) the claims
// JSON that the target wraps into a token. Promises: an answer exactly once, never an exception; accepted
// only for claims naming this client whose expiry is in the future.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "Check.h"
#include "platform/desktop/signin/DesktopSignIn.h"

using namespace talvine;

namespace {

std::string base64Url(const std::string& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_URLSAFE_NO_PADDING), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
    const bool wrapped = (data[0] & 1) != 0;
    const std::string token = wrapped ? base64Url("{\"alg\":\"RS256\"}") + "." + base64Url(input) + ".c2ln" : input;
    signin::DesktopAuth auth("fuzz-client");
    int answers = 0;
    signin::AuthResult result;
    auth.SignInWithGoogleIdToken(token, [&](signin::AuthResult r) {
        ++answers;
        result = std::move(r);
    });
    FUZZ_CHECK(answers == 1);
    if (result.ok) {
        FUZZ_CHECK(wrapped);
        const auto claims = nlohmann::json::parse(input, nullptr, false);
        FUZZ_CHECK(claims.is_object() && claims.value("aud", nlohmann::json()) == "fuzz-client");
        const auto now =
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
                .count();
        FUZZ_CHECK(claims["exp"].is_number() && claims["exp"].get<double>() > static_cast<double>(now) - 5);
    }
    return 0;
}
